/*
 * Checks the identifiers typed into company and partner data: EIK, EGN, VAT numbers, IBAN, and the
 * slug made from a name. Most tables pair a text with the verdict, and where there is one, with
 * the normalized form or the message shown to the user. The VAT checks rest on the EIK and EGN
 * rules for numbers under BG, and the EU check is stricter than the general VAT check. Texts with
 * blanks, separators or lower case stand beside clean ones, because the functions take input as
 * typed.
 */
#include "core/identifiers.h"

#include <QtTest>

using namespace tuvel;

class TestIdentifiers : public QObject {
    Q_OBJECT

private slots:
    // The ninth digit is the sum of the first eight, weighted 1 to 8, modulo 11. For 175074752 the
    // sum is 178, and 178 mod 11 is 2, the last digit. The rows below cover the cases in which
    // that remainder is 10 and cannot be a digit.
    void eik_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("error");
        const QString wrongCheck = QStringLiteral("Контролната цифра на ЕИК %1 не съвпада.");
        const QString badShape = QStringLiteral("ЕИК трябва да има 9 или 13 цифри.");
        QTest::newRow("valid 9") << QStringLiteral("175074752") << true << QString();
        QTest::newRow("valid 9, trimmed") << QStringLiteral("  123456786 ") << true << QString();
        // 1×1 + 8×8 = 65 leaves 10, so the weights 3 to 10 are used: 1×3 + 8×10 = 83 leaves 6.
        QTest::newRow("first sum is 10") << QStringLiteral("100000086") << true << QString();
        // Here the first sum, 76, and the second, 98, both leave 10, and the check digit is then
        // 0.
        QTest::newRow("both sums are 10") << QStringLiteral("100000550") << true << QString();
        // The first nine digits must be valid by themselves. The last digit checks digits 9 to 12
        // with weights 2, 7, 3, 5: 12 + 7 + 6 + 15 = 40, which leaves 7.
        QTest::newRow("valid 13") << QStringLiteral("1234567861237") << true << QString();
        // The sum 12 + 20 = 32 leaves 10, so the weights 4, 9, 5, 7 follow: 24 + 28 = 52 leaves 8.
        QTest::newRow("valid 13, retry") << QStringLiteral("1234567860048") << true << QString();
        QTest::newRow("wrong 9th") << QStringLiteral("175074753") << false << wrongCheck.arg(QStringLiteral("175074753"));
        // The message quotes the number without the leading blank of the input.
        QTest::newRow("wrong 13th") << QStringLiteral(" 1234567861238") << false
                                    << wrongCheck.arg(QStringLiteral("1234567861238"));
        QTest::newRow("inner blank") << QStringLiteral("1750 74752") << false << badShape;
        QTest::newRow("letter") << QStringLiteral("17507475A") << false << badShape;
        QTest::newRow("10 digits") << QStringLiteral("1750747520") << false << badShape;
        // These characters spell 175074752, which would pass the checksum. A digit test that
        // accepts every Unicode digit, as QChar::isDigit does, would let them in.
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0661\u0667\u0665\u0660\u0667\u0664\u0667\u0665\u0662")
                                             << false << badShape;
        // A blank field is not a valid EIK, yet it gets no message, so an error text and the
        // verdict are not interchangeable.
        QTest::newRow("empty") << QStringLiteral("   ") << false << QString();
    }
    void eik()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, error);
        QCOMPARE(ids::isValidEik(text), valid);
        QCOMPARE(ids::eikError(text), error);
    }

    // The first nine digits are weighted 2, 4, 8, 5, 10, 9, 7, 3, 6 and summed modulo 11:
    // 7501011232 gives 79, which leaves 2.
    void egn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << QStringLiteral("7501011232") << true;
        QTest::newRow("valid, trimmed") << QStringLiteral(" 0202021231 ") << true;
        // The sum is 54 and leaves 10, which is written as 0; unlike the EIK, there is no second
        // set of weights.
        QTest::newRow("sum mod 11 is 10") << QStringLiteral("7501010010") << true;
        QTest::newRow("wrong check digit") << QStringLiteral("7501011233") << false;
        QTest::newRow("9 digits") << QStringLiteral("750101123") << false;
        QTest::newRow("letter") << QStringLiteral("750101123A") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void egn()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ids::isValidEgn(text), valid);
    }

    // Normalizing removes blanks, no-break spaces, hyphens and dots and raises the case, but keeps
    // a slash, which then makes the number invalid. After BG come 9 or 13 digits of an EIK or 10
    // of an EGN, with their check digits. Other prefixes are held only to a general shape.
    void vat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("valid");
        QTest::newRow("separators") << QStringLiteral("bg 175-074.752") << QStringLiteral("BG175074752") << true;
        QTest::newRow("bg wrong eik") << QStringLiteral("BG175074753") << QStringLiteral("BG175074753") << false;
        QTest::newRow("bg egn") << QStringLiteral("BG7501011232") << QStringLiteral("BG7501011232") << true;
        QTest::newRow("bg wrong egn") << QStringLiteral("BG7501011233") << QStringLiteral("BG7501011233") << false;
        QTest::newRow("bg 13 digits") << QStringLiteral("BG1234567861237") << QStringLiteral("BG1234567861237") << true;
        QTest::newRow("bg 11 digits") << QStringLiteral("BG12345678601") << QStringLiteral("BG12345678601") << false;
        QTest::newRow("bg with nbsp") << QStringLiteral("BG\u00A0175074752") << QStringLiteral("BG175074752") << true;
        QTest::newRow("shortest foreign") << QStringLiteral("de12") << QStringLiteral("DE12") << true;
        QTest::newRow("austria") << QStringLiteral("ATU12345678") << QStringLiteral("ATU12345678") << true;
        QTest::newRow("plus and star") << QStringLiteral("FR+*123") << QStringLiteral("FR+*123") << true;
        QTest::newRow("one letter code") << QStringLiteral("D1234") << QStringLiteral("D1234") << false;
        QTest::newRow("14 after code") << QStringLiteral("ATU1234567890123") << QStringLiteral("ATU1234567890123")
                                       << false;
        // The U of the Austrian number counts toward the 13 characters after the two-letter code;
        // the row above has one more and fails.
        QTest::newRow("13 after code") << QStringLiteral("ATU123456789012") << QStringLiteral("ATU123456789012")
                                       << true;
        QTest::newRow("three characters") << QStringLiteral("DE1") << QStringLiteral("DE1") << false;
        QTest::newRow("slash") << QStringLiteral("DE12/3") << QStringLiteral("DE12/3") << false;
    }
    void vat()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QFETCH(bool, valid);
        QCOMPARE(ids::normalizeVat(text), normalized);
        QCOMPARE(ids::isValidVatNumber(text), valid);
        // Ties the message to the verdict for numbers that are filled in. The blank field is left
        // to vatMessages.
        QCOMPARE(ids::vatError(text).isEmpty(), valid);
    }

    // The numbers VIES takes: each member state's own form after its prefix.
    void euVat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("eu");
        QTest::newRow("germany") << QStringLiteral("de 123 456 789") << true;
        QTest::newRow("germany, one digit short") << QStringLiteral("DE12345678") << false;
        // Without the blank this starts with HR, so a check of the prefix alone would take it for
        // Croatian. Croatia has eleven digits after the prefix, and B12345 does not fit.
        QTest::newRow("register number read as Croatian") << QStringLiteral("HRB 12345") << false;
        QTest::newRow("croatia") << QStringLiteral("HR12345678901") << true;
        QTest::newRow("austria without U") << QStringLiteral("AT12345678") << false;
        QTest::newRow("greece under EL") << QStringLiteral("EL094259216") << true;
        // VIES lists Greece under EL, so the same digits fail under its ISO country code.
        QTest::newRow("greece under GR") << QStringLiteral("GR094259216") << false;
        QTest::newRow("netherlands") << QStringLiteral("NL123456789B01") << true;
        QTest::newRow("ireland, two letters") << QStringLiteral("IE1234567WA") << true;
        QTest::newRow("ireland, old form") << QStringLiteral("IE1+23456W") << true;
        QTest::newRow("spain, letters at both ends") << QStringLiteral("ESX1234567Z") << true;
        QTest::newRow("france, letters in the key") << QStringLiteral("FRXX123456789") << true;
        QTest::newRow("northern ireland") << QStringLiteral("XI 123 4567 89") << true;
        QTest::newRow("switzerland") << QStringLiteral("CHE123456789") << false;
        QTest::newRow("bulgaria") << QStringLiteral("BG175074752") << true;
        // The shape is right, so this row fails only if the EIK check digit is computed for the EU
        // check as well.
        QTest::newRow("bulgaria, wrong check digit") << QStringLiteral("BG175074753") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void euVat()
    {
        QFETCH(QString, text);
        QFETCH(bool, eu);
        QCOMPARE(ids::isEuVatNumber(text), eu);
    }

    void vatMessages()
    {
        QCOMPARE(ids::vatError(QString()), QString());
        // Nothing is left after the separators are removed, so the field counts as empty and has
        // no message.
        QCOMPARE(ids::vatError(QStringLiteral(" - . ")), QString());
        QCOMPARE(ids::vatError(QStringLiteral("bg 175074753")),
                 QStringLiteral("ИН по ДДС BG175074753 е невалиден: след BG се очакват ЕИК или ЕГН с вярна "
                                "контролна цифра."));
        QCOMPARE(ids::vatError(QStringLiteral("d-1234")),
                 QStringLiteral("ИН по ДДС D1234 е невалиден: очаква се код на държава и номер."));
    }

    // Cyrillic letters are transliterated, Latin ones go to lower case, and a run of other
    // characters between words gives one hyphen, with none at either end.
    void slug_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("company") << QStringLiteral("Витоша Трейд ООД") << QStringLiteral("vitosha-treyd-ood");
        QTest::newRow("quotes") << QStringLiteral("„Щастие“ 2") << QStringLiteral("shtastie-2");
        // A name with no usable character still needs a slug, hence the fixed fallback, which the
        // empty name gets too.
        QTest::newRow("punctuation only") << QStringLiteral("!!!") << QStringLiteral("firma");
        QTest::newRow("empty") << QString() << QStringLiteral("firma");
        QTest::newRow("repeated separators") << QStringLiteral("Алфа --  & Бета") << QStringLiteral("alfa-beta");
        QTest::newRow("all letters") << QStringLiteral("абвгдежзийклмнопрстуфхцчшщъьюя")
                                     << QStringLiteral("abvgdezhziyklmnoprstufhtschshshtayyuya");
        // Letters without an entry are lost and not approximated: ѝ, Ё and é vanish, and no hyphen
        // is left at the edges where they stood.
        QTest::newRow("outside the table") << QStringLiteral("ѝ Ёлка Café") << QStringLiteral("lka-caf");
        QTest::newRow("latin and digits") << QStringLiteral("ABC Ltd. 2024") << QStringLiteral("abc-ltd-2024");
    }
    void slug()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ids::slug(text), expected);
    }

    // The formatted text is expected for invalid rows too, since formatting only cleans and groups
    // by four and gives no verdict. Validity rests on the remainder modulo 97, which must be 1
    // once the first four characters are moved to the end and letters are read as numbers from 10
    // up.
    void iban_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<bool>("valid");
        QTest::newRow("bulgarian") << QStringLiteral("BG80BNBG96611020345678")
                                   << QStringLiteral("BG80 BNBG 9661 1020 3456 78") << true;
        QTest::newRow("lower case, spaces") << QStringLiteral(" bg80 bnbg 9661-1020.3456 78")
                                            << QStringLiteral("BG80 BNBG 9661 1020 3456 78") << true;
        QTest::newRow("british") << QStringLiteral("GB82 WEST 1234 5698 7654 32")
                                 << QStringLiteral("GB82 WEST 1234 5698 7654 32") << true;
        // Check digits one higher make the remainder 2.
        QTest::newRow("wrong checksum") << QStringLiteral("BG81BNBG96611020345678")
                                        << QStringLiteral("BG81 BNBG 9661 1020 3456 78") << false;
        // 87 for 78 adds 9 in front of the six digits of the moved BG80: 9×1,000,000 leaves 49, so
        // the remainder is 50.
        QTest::newRow("swapped digits") << QStringLiteral("BG80BNBG96611020345687")
                                        << QStringLiteral("BG80 BNBG 9661 1020 3456 87") << false;
        QTest::newRow("14 characters") << QStringLiteral("NO938601111794")
                                       << QStringLiteral("NO93 8601 1117 94") << false;
        QTest::newRow("15 characters") << QStringLiteral("NO9386011117947") << QStringLiteral("NO93 8601 1117 947")
                                       << true;
        QTest::newRow("digits first") << QStringLiteral("80BG BNBG 9661 1020 3456 78")
                                      << QStringLiteral("80BG BNBG 9661 1020 3456 78") << false;
        // The Cyrillic Г passes through normalizing unchanged and must be refused by the check,
        // which accepts Latin letters only.
        QTest::newRow("cyrillic letter") << QStringLiteral("BG80BNBГ96611020345678")
                                         << QStringLiteral("BG80 BNBГ 9661 1020 3456 78") << false;
        QTest::newRow("empty") << QString() << QString() << false;
    }
    void iban()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        QFETCH(bool, valid);
        QCOMPARE(iban::format(text), formatted);
        // The normalized form is the formatted one without its spaces, so one column serves both
        // functions.
        QCOMPARE(iban::normalize(text), QString(formatted).remove(QLatin1Char(' ')));
        QCOMPARE(iban::isValid(text), valid);
    }
};

QTEST_GUILESS_MAIN(TestIdentifiers)
#include "tst_identifiers.moc"
