#pragma once

// What the company owes the natural persons in its books: the keep period, the export of one person's data,
// erasure (anonymisation) and the register of processing activities.

#include "core/database.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tuvel {

// One natural person found in the data: an employee, or a partner whose EIK is a personal number.
struct PersonRef {
    QString kind; // "employee" or "partner"
    qint64 id = 0;
    QString name;
    QString personalNumber; // the employee's EGN, or the partner's trimmed EIK
    bool erased = false;
    // The leaving date, or the latest day a document, journal line or opening of the partner's names it; invalid
    // when none.
    QDate lastDate;
    // The day of the employee's latest posted payroll that no reversal takes back; invalid when none names her.
    QDate lastPayroll;

    // "employee-12", "partner-7": how operations take a person.
    QString key() const { return kind + QLatin1Char('-') + QString::number(id); }
};

// One activity of the processing register.
struct ProcessingActivity {
    qint64 id = 0; // 0 or less for a new one
    QString activity;
    QString purpose;
    QString subjects;
    QString data;
    QString recipients;
    QString retention;
    QString basis;
    QString measures;
};

// The tables of the persons whose data an erasure overwrites.
enum class PersonTable { Employees, Partners };

// Empty while the person's row may be written; the refusal once its personal data are erased: a card still open
// elsewhere saves nothing back into the erased row. Asked inside the write's transaction.
QString erasedRefusal(const Database &db, PersonTable table, qint64 id);

// The persons of a table whose data stood when a file for the user began to be read from them: taken before the
// first read, asked again inside the write that places the file, so that a file read while another window erased
// one of them is refused and nothing is placed.
class ErasureWatch {
public:
    ErasureWatch(const Database &db, PersonTable table);
    // Inside the write: the refusal when the person `id`, whose own file it is, has had its data erased since the
    // watch was taken; empty otherwise.
    QString erasedSince(qint64 id) const;
    // The same for a file of several persons: the refusal when one of those erased since is in the file, as `holds`
    // tells of each of them (a file without one of them is written, and shows them as the erasure left them).
    QString erasedSince(const std::function<bool(qint64 id)> &holds) const;
    QString erasedSince(const QSet<qint64> &persons) const;

private:
    QSet<qint64> erased() const;
    QSet<qint64> erasedMeanwhile() const;

    const Database &db_;
    PersonTable table_;
    QSet<qint64> before_;
};

// The name an erasure gives a partner's card, %1 its id.
inline const QString ErasedPartnerName = QStringLiteral("Заличено лице П%1");
// Whether a name is one an erasure gives a partner's card, here or in another company: "Заличено лице П7", or
// "Заличено лице П7 (2)" where the first was taken, in any case. It names no one.
bool isErasedPartnerName(const QString &name);
// The name an erasure leaves the row `id` of `table` ("employees" or "partners"): `name`, or, when another row of the
// table holds it (a card an older import brought from a company that erased its own person of that number), the
// first of "name (2)", "name (3)", … that none holds. Asked inside the erasure's write.
QString freeErasedName(const Database &db, const QString &table, qint64 id, const QString &name);

// The erased partner's card whose identifiers a card from outside bears, by the fingerprints its erasure kept
// (its ЕИК or ЕГН, its VAT number, its name only where it had neither): its id, 0 when the erasure stands but this
// file holds no such erased card (one taken from another file of the company); nothing when the card names no
// person erased here. An import passes over such a card and links what names it to the erased one.
std::optional<qint64> erasedPartnerOf(const Database &db, const QString &eik, const QString &vatNumber,
                                      const QString &name);
// Whether a card from outside names a partner erased here: by `erasedPartnerOf`, or, given by its name alone, by the
// name an erased card had whatever identifiers it bore (an erasure of an older build kept no such name).
bool namesErasedPartner(const Database &db, const QString &eik, const QString &vatNumber, const QString &name);
// The names of the partners and employees erased here, by the fingerprints their erasures kept, which a free text an
// import brings from outside (a note, a basis, a label, an account's name) is held against. The fingerprints, and the
// live names (of the partners' cards, of the employees not erased, of the company and its representative), are read
// at the first text.
class ErasedNames {
public:
    explicit ErasedNames(const Database &db)
        : db_(db)
    {
    }
    // Whether a run of two words or more of the text is the name of a person erased here, in any case and spacing,
    // whole or with the marks around it ("на Иван Петров," or „Иван Петров“). A run within the name of a live card
    // the text gives ("Иван Петров ЕООД", or a namesake's „Иван Петров“) names that card, as the partner lookups
    // take it.
    bool namedIn(const QString &text);
    // Takes the name as a live one too: that of a party a file brings that is no erased partner by its identifiers,
    // or of its contact person.
    void alsoLive(const QString &name);

private:
    void load();
    void addLive(const QString &name);
    bool isErasedName(const QString &words);

    const Database &db_;
    std::optional<QSet<QByteArray>> marks_; // as the digests they are
    std::optional<QMessageAuthenticationCode> code_;
    QList<QByteArray> kinds_; // of the names' fingerprints to make of a run
    // The live names of two words or more, each as its words, by its first word, the longest first.
    QHash<QString, QList<QStringList>> live_;
    QHash<QString, bool> hashed_; // the runs hashed so far, case-folded
    QString last_;
    bool lastNamed_ = false;
};
// Changes with each erasure of a partner or an employee here, each fingerprint carried in and, once one is erased,
// each live card or employee added, renamed or deleted and each change of the company's name or representative: a
// text held against the erased names under one stamp needs no new check while the stamp stands.
QString erasedNamesStamp(const Database &db);
// Keeps the fingerprints of the person's name, and of a partner's identifiers, while the row still holds them, inside
// the erasure's write.
void keepErasedMarks(const Database &db, PersonTable table, qint64 id);
// Takes the fingerprints `company` keeps of the erasure (kind, person id) when both files share the key; a file
// without a key yet takes that file's.
void carryErasedMarks(const Database &into, const Database &company, const QString &kind, qint64 id);

// Whether the posted books dated from `from` to `to` hold a text an erasure of the person rewrites: a line's note or
// a document's basis or label tied to the person.
bool namedInBooks(const Database &db, PersonTable table, qint64 id, const QDate &from, const QDate &to);
// Whether one of the documents is tied to the person so that an erasure rewrites what a file shows of it: the
// partner they are issued to, or a basis or label of theirs.
bool namedInDocuments(const Database &db, PersonTable table, qint64 id, const QSet<qint64> &documents);

// The clock whose time an erasure keeps as its own (`erasures.erased_at`); tests set another, nothing else does.
extern std::function<QDateTime()> erasureClock;

struct GdprService {
    const Database &db;
    QString user;

    // The keep period in whole years; 0 when not set.
    int keepYears() const;
    OpResult setKeepYears(int years) const;

    // All employees by name, then the partners that are natural persons or erased, by name.
    QList<PersonRef> persons() const;
    std::optional<PersonRef> person(const QString &reference) const;
    // Everything held on the person as an indented JSON document; empty when there is no such person.
    QByteArray subjectData(const QString &reference) const;
    // The person's data written into the folder as "Лични данни - <name>.json" and named with its record; the path
    // goes to *path. A failure of either leaves an earlier file of that name as it was. Where another person bears
    // the name, or a file there that is no earlier export of this person has it, the name takes the person's key:
    // "Лични данни - <name> (partner-7).json".
    OpResult exportSubject(const QString &reference, const QString &folder, QString *path = nullptr) const;
    // Empty when the person may be erased today, otherwise the reason: the keep period from `lastDate`, for an
    // employee on a payroll at least until 31 December of the 50th year after that of `lastPayroll` (the payrolls
    // are kept 50 years, counted from the year after theirs), also a file of a partner's card that the erasure would
    // destroy while its keeping period still runs (`AttachmentService::keptFromErasure`).
    QString eraseObstacle(const PersonRef &person, const QDate &today) const;
    // Overwrites the person's personal data, also where the notes of the journal lines and the bases of the
    // documents tied to the person name it; the id of the result is the person's id. The erasure is kept
    // (`takeErasuresFrom`), and the log of the file is emptied of the values as `emptyLog` does, waiting a moment
    // for other readers; when they keep it, the answer says so and the log waits for a later `emptyLog`. An erasure
    // that stands answers the person's id, with that remark, or one naming the files that stay (prepared ones, or
    // the contents of her card's files that the store cannot give up until the next opening), as its text; a
    // refusal answers 0.
    OpResult erase(const QString &reference, const QDate &today) const;
    // Whether an erasure's values may still be in the log of the file: `emptyLog` has not yet emptied it since.
    bool logPending() const;
    // Carries the whole log of the file into it and cuts it to nothing once no other reader holds it (waiting at
    // most `waitMs`), when an erasure waits for it, and records that; the number of erasures it was for. A log that
    // other work still reads is refused with the reason and stays pending.
    OpResult emptyLog(int waitMs) const;
    // The checkpoint that carries the log into the file and truncates it, waiting at most `waitMs` for readers;
    // whether it did. Never inside a transaction.
    static bool truncateLog(const Database &db, int waitMs);
    // The erasures that the company file `company` keeps and this file (a backup's copy being restored over it)
    // lacks, made here too: a person this file holds as the same one (the same id and first change in the trail)
    // is erased with the files of its card, whose contents leave this file's store (a file `company` still holds
    // live, the same record, only leaves the card), and every erasure is kept here for a later restore to take
    // along, with one record. The persons erased here ("контрагент № 2") are appended
    // to *erased. The records of the files prepared for persons this file holds as the same come along first, so
    // that their later erasure here removes those files too. The log of this file is left to the caller, or, for the
    // open company file, to `emptyLog`: the erasures made here wait for it as an erasure's own do.
    enum class CarriedLog { ByCaller, ByEmptyLog };
    OpResult takeErasuresFrom(const Database &company, QStringList *erased = nullptr,
                              CarriedLog log = CarriedLog::ByCaller) const;

    QList<ProcessingActivity> activities() const;
    std::optional<ProcessingActivity> activity(qint64 id) const;
    OpResult saveActivity(const ProcessingActivity &activity) const;
    OpResult removeActivity(qint64 id) const;

    // Whether the partner has a balance left on an account kept by partner or an item neither settled nor reversed;
    // the whole ledger's balances are read once per service.
    bool owes(qint64 partnerId) const;
    mutable std::optional<QSet<qint64>> open_{};
};

} // namespace tuvel
