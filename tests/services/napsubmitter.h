#pragma once

// The person who files the company's declarations, as the tests of the NAP and VIES files give him.

#include "services/companyadmin.h"

namespace tuvel::test {

inline NapSubmitter sofiaSubmitter(const QString &name)
{
    NapSubmitter submitter;
    submitter.name = name;
    submitter.personalId = QStringLiteral("8001011234");
    submitter.city = QStringLiteral("София");
    submitter.postCode = QStringLiteral("1000");
    submitter.address = QStringLiteral("ул. Шипка 6");
    return submitter;
}

} // namespace tuvel::test
