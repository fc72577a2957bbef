// Legal-parameter packages as the preview and the apply command read them, over one company file in memory.

#include "core/access.h"
#include "core/database.h"
#include "services/legalparams.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

tuvel::Database &company()
{
    static int argc = 1;
    static char name[] = "fuzz_legalpackage";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const std::unique_ptr<tuvel::Database> db = tuvel::Database::openInMemory();
    return *db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const tuvel::Database &db = company();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tuvel::LegalParamService service{db, tuvel::access::System};

    const tuvel::LegalPackage package = service.preview(bytes);
    if (!package.error.isEmpty() && !package.rows.isEmpty())
        std::abort();
    for (const tuvel::LegalPackageRow &row : package.rows) {
        if (const auto def = service.def(row.key))
            (void)tuvel::LegalParamService::display(def->kind, row.value);
    }

    // Applied inside a scope that is never committed, so every input meets the same company file.
    const int before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM legal_params")).toInt();
    {
        tuvel::Transaction scope(db);
        const tuvel::OpResult result = service.apply(bytes);
        if (result.ok() != package.error.isEmpty() || (result.ok() && result.id != package.pending()))
            std::abort();
    }
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM legal_params")).toInt() != before)
        std::abort();
    return 0;
}
