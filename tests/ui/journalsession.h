/*
 * Gives UI tests one set of books seen from two sides: the posting service of PostBooks writes
 * documents, and AppController has the same file open. The company and the period are inserted
 * before openCompany(), so the controller finds them on opening. Saving goes through the service,
 * so a test calls changed() to tell the controller about it.
 */
#pragma once

// Books for posting documents, opened in the application controller in the month of March 2026.

#include "services/postfixture.h"

#include "app/appcontroller.h"

namespace tuvel::test {

struct JournalSession : PostBooks {
    AppController app;

    JournalSession()
    {
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik, vat_number, address, representative) "
                                "VALUES (1, 'Вурузур ООД', '203040506', 'BG203040506', 'София, ул. Шипка 3', "
                                "'Петя Иванова')"));
        db->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 3)"));
        if (!app.openCompany(path(), false))
            qFatal("The company does not open: %s", qPrintable(app.lastError()));
    }

    qint64 save(DocumentInput in, bool post, const QDate &date = {}) const
    {
        // Without a date the input keeps its own. It is taken by value, so the caller's copy stays
        // as it was.
        if (date.isValid())
            in.date = date;
        const OpResult r = service().save(in, post);
        if (!r.ok())
            qFatal("Not saved: %s", qPrintable(r.error));
        return r.id;
    }
    qint64 draft(const DocumentInput &in, const QDate &date = {}) const { return save(in, false, date); }
    qint64 post(const DocumentInput &in, const QDate &date = {}) const { return save(in, true, date); }

    // A change made elsewhere in the program.
    void changed() { app.documentsModified(); }

    // The only user holds a role without rights.
    void signInWithoutRights()
    {
        // The role gets no rows in role_rights. The session starts after the user exists, and the
        // rights are read again last.
        db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('guest', 'Гост')"));
        db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('guest', 'Гост', 'guest')"));
        app.startSession();
        app.updateRights();
    }
};

} // namespace tuvel::test
