#pragma once

// The forms of the interface: what each form looks like (`form`), the submission of its values to one
// service operation (`submit`).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class Forms : public QObject {
    Q_OBJECT

public:
    explicit Forms(QObject *parent = nullptr);

    // The description of the form with this key ("kind" or "kind:argument"); the empty map when the form is
    // not available.
    Q_INVOKABLE QVariantMap form(const QString &key) const;
    // Hands the values to the operation of the form: {ok, error, message, go?, id?}.
    Q_INVOKABLE QVariantMap submit(const QString &key, const QVariantMap &values);
};
