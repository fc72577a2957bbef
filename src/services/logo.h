#pragma once

// The company's logo, stored inside the company file.

#include "core/database.h"

#include <QByteArray>
#include <QString>

namespace tuvel {

struct CompanyLogo {
    QByteArray data; // empty when the company has no logo
    QString mime;    // "image/png" or "image/jpeg"; empty when there is no logo
};

class LogoService {
public:
    LogoService(const Database &db, QString user);

    // The largest accepted image, in bytes.
    static constexpr qsizetype MaxSize = 512 * 1024;

    CompanyLogo logo() const;
    // Stores a PNG or JPEG image as the logo, or removes the logo when the data is empty.
    OpResult set(const QByteArray &data) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
