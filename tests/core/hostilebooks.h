#pragma once

// Workbooks made to hurt their readers, built here in a few kilobytes of deflated XML rather than committed.

#include "core/zipfixture.h"

#include <QByteArray>

namespace hostile {

// One shared string of a million letters, named by 16,000 cells of 16 rows: a few kilobytes that join into
// sixteen thousand million characters.
inline QByteArray sharedStringBook()
{
    const QByteArray cells = QByteArray("<c t=\"s\"><v>0</v></c>").repeated(1000);
    const QByteArray sheet = "<worksheet><sheetData>" + ("<row>" + cells + "</row>").repeated(16)
                             + "</sheetData></worksheet>";
    const QByteArray shared = "<sst><si><t>" + QByteArray(1'000'000, 'a') + "</t></si></sst>";
    return ziptest::archive({ziptest::deflatedEntry("xl/worksheets/sheet1.xml", sheet),
                             ziptest::deflatedEntry("xl/sharedStrings.xml", shared)});
}

// 5,000 rows of 1,000 empty cells: about a fifth of a megabyte, with no word in it.
inline QByteArray emptyCellsBook()
{
    const QByteArray row = "<row>" + QByteArray("<c/>").repeated(1000) + "</row>";
    return ziptest::archive(
        {ziptest::deflatedEntry("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + row.repeated(5000)
                                                                + "</sheetData></worksheet>")});
}

} // namespace hostile
