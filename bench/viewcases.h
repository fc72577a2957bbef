#pragma once

// The largest table of the view cases, shared by the table model's case and the data view's.

#include "views/table.h"

#include <QString>

#include <memory>

class AppController;

namespace tuvel {
class Database;
}

namespace tuvel::bench {

constexpr int BigRows = 100000;

// A trial balance of `BigRows` accounts under the view key "rep.big", read from the company file's table
// "bench_report" that ViewCompany fills.
views::Table bigReport(const views::Context &);
// The view registry with "rep.big" added.
views::Builder withBigReport(const QString &key);

// A fresh company file in the bulk folder, opened by the application controller as the table models see it;
// removed at the end.
class ViewCompany {
public:
    ViewCompany(const QString &dataDir, const QString &fileName);
    ~ViewCompany();
    ViewCompany(const ViewCompany &) = delete;
    ViewCompany &operator=(const ViewCompany &) = delete;

    // Null when the file could not be opened.
    const Database *db() const;
    const QString &path() const { return path_; }

private:
    QString path_;
    std::unique_ptr<AppController> app_;
};

} // namespace tuvel::bench
