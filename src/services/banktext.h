#pragma once

// How the bank import reads the numbers and names in a movement's text. Pure functions, no database.

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tuvel::banktext {

bool allDigits(QStringView text);
// A number as the details name it: without its leading zeros, one character kept.
QString withoutZeros(QStringView number);
// Whether `text` holds `number` (its leading zeros gone) as a whole number: any count of zeros before it, no digit
// directly before them and none directly after it. "ф-ра 7", "№07" and "INV0007" hold 7; "17", "70" and "77" do not.
bool holdsNumber(QStringView text, QStringView number);
// The whole numbers of a text, as written.
QList<QStringView> digitRuns(QStringView text);
// The numbers of a range "101-103" (leading zeros aside: "0000000101-0000000103"), its end above its start and
// at most MaxRange numbers in it, else none.
inline constexpr qint64 MaxRange = 20;
QStringList rangeOf(QStringView token);
// What of a marked number its whole numbers are sought in: the part before its slash ("1187/24.11.2026": 1187);
// nothing of two figures joined by a dash that make no range ("103-101", "101-125"), which name an item numbered
// so as written alone, neither end.
QStringView sought(QStringView number);
// The last whole number of a number with letters ("RE-2026-1187": 1187), or empty. Where the details hold the
// number, they hold this one as a whole number too, written as here.
QStringView lastRun(QStringView number);
// A name as compared without case: each character folded, as QString::compare folds them.
QString foldedName(const QString &name);

// What a movement's details name once the payer's own name and the dates ("05.03.2026", "05-03-2026") are out of them:
// the numbers after "ф-ра", "ф-ри", "фактура", "фактури" or "№" (several after one mark: "ф-ри 2961 и 2894", up to an
// amount; after "ф-ри" or "фактури" each part apart by "/" too, behind the whole: "ф-ри 101/102" marks "101/102" and
// "102"), and the text the whole numbers are sought in, its amounts and months ("м.03", "месец 03", "м.03-2026", "м.01-03") out too. After
// "ф-ри" or "фактури" a number's own tail is skipped, "от" and its date (its year may be left out: "от 24.02.", "от
// 24.02"; or written with dashes: "от 24-02-2026"), an amount in brackets, glued to it or not ("101(500,00)"), a few
// words in brackets glued to it without an amount ("101(м.03)"), a day after its slash, the "г." after its year: "ф-ри
// 101 от 24.02.2026 и 102 (400,00)", "ф-ри 101/24.11 и 102/25.11" and "ф-ри 101/2026 г. и 102/2026 г." mark 101 and
// 102. Four figures after a slash of the year `movedOn` falls in or of one of the three before it ("101/2026",
// "101/2026г." of a movement of 2026, "101/2025" of one of 2027) are the number's year and name no invoice; others
// ("2049/2050", "101/2028" of 2027, and those after four figures of such a year, "2023/2024") are numbers. After "ф-ри"
// or "фактури", the numbers apart by "/" or spaces ("ф-ри 101/102", "ф-ри 101 102"), up to an amount, are `listed`:
// they name the items numbered so (an unknown payer's only when each of them names one); of a number and its year among
// them ("ф-ри 300 1187-26") the number is listed, and a short range's end ("ф-ри 300 1123-25") is listed as its token,
// `completed` as after a mark, and its number after it when the year is near. Two figures joined by a dash after a mark
// ("ф-ри 101-103", "ф-ри 101 - 103/2026", "ф-ри 101 - 103,105"; not before a share's or an amount's decimals: "1234 -
// 2,5%") are marked as one token "101-103", out of `rest`, and the list goes on after them: a short range names its
// numbers, two that make none ("103-101", "101-125") an item numbered so as written alone, neither end (`sought`), and
// a year and a number ("2026-1187") or a number and its year ("1187-2026", "1187-26") the token and the number
// ("1187"). Apart by spaces, a pair is one only as a short range or as two figures that make none; a figure after the
// dash before a "%" or a word ("1234 - 50% аванс", "101 - 2 бр.", "1234 - 1 вноска"; after "ф-ра" or "фактура" a month
// or a part: "2 - 3 месеца"), a year after it ("101 - 2026") or before it ("2026 - 3") leave the number before the dash
// alone; a year in full after it is the number's tail, its "г." too, the list going on after it ("ф-ри 1123 - 2026
// (40,00) и 1130-2026", "ф-ри 1123 - 2026 г. и 1130"). A token ending in "%" is no number. A word cut short or a "№" after letters ("и дог.№5", a short word
// but an invoice's before its figure: "и м.03", "ап.12"), or a "№" after a word of another document, cut short or whole
// ("по дог. №5", "по поръчката №12"), is another document's: it marks nothing and ends a list; any other word before a
// "№" marks it ("ф/ра №12", "ДФ №12", "номер №12"), as does a "№" a few words after an invoice's mark with neither a
// number nor another document's word between ("ф-ра за ел.енергия №1002"; not "ф-ра 123 по решение №12" nor "ф-ра 101
// за апартамент №5"). A place's or a subscription's word is another document's ("за ап. №12", "ф-ра за апартамент №5"),
// unless whole, after such a mark, where the text writes another invoice's number of as many figures after its mark
// and a "№" ("ф-ра за офис №1002 и ф-ра №1003" marks 1002 and 1003, "ф-ра за гараж №2 и ф-ра №1003" 1003 alone); a
// month after an invoice's mark is no number of it ("ф-ра м.03.2026
// №1002", "ф-ра за м.03 наем №1002", "ф-ра за месец 03 наем №1002" mark 1002 alone). A short form of "фактура" or
// "фактури" ("ф.", "фа.", "фак.", "факт.") or "No."/"Nr." is an invoice's mark and the list goes on with it ("ф-ри 101
// и факт.№102" marks 101 and 102), as "фактурата №12", "INVOICE №12" or "по №12" mark 12. `stated`: what each marked
// number is said to pay in brackets after it, in euro cents, when every number marked has one ("ф-ри 101 (500,00) и 102
// (400,00)"); else empty. Of a number joined to its year the number alone ("1187-2026": 1187) is `withoutYear`. After
// "ф-ри" or "фактури" the shorter second of two figures joined by a dash may be the last figures of a short range's end
// ("1123-25": 1123 to 1125, "101-3": 101 to 103; not after a year's figures, "2026-27", nor a near year's two figures
// when the invoice lists join another number to the same year, in full or by its two: "ф-ри 1123-26, 1130-26" and "ф-ри
// 1123 - 26, 1130 - 2026" name 1123 and 1130 of 2026, while "ф-ри 1121-23 и 1124-26" and "ф-ри 1123-25 по дог. 55-25"
// end short ranges; nor an older year's two figures, up to ten years before `movedOn`, joined so to two numbers when
// one of them ends no short range: "ф-ри 1123-25 и 1130-25" and "ф-ри 1123-25 1130-25" paid in 2029 name 1123 and 1130
// of 2025, "ф-ри 101-05 и 110-05" paid in 2026 101 to 105): `completed` gives the token so marked that range
// ("1123-1125"), which names its numbers in place of the token when they are all items there; else the token reads as
// written ("1123-25": 1123 of 2025).
struct Stated {
    QString number;
    qint64 cents = 0;
    QString withoutYear;
};
struct Named {
    QStringList marked;
    QStringList listed;
    QString rest;
    QList<Stated> stated;
    QHash<QString, QString> completed;
};

Named namedIn(QString details, const QStringList &names, const QDate &movedOn);

} // namespace tuvel::banktext
