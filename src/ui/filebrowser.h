#pragma once

// The contents of one folder for the program's own file and folder dialogs: its subfolders first, then the files
// that match the name filter, each with its size and time of change in the Bulgarian form; and the path that the
// user types, taken as it is: a whole path, a path from the folder shown, or a bare name.

#include <QAbstractListModel>
#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class FileBrowser : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY folderChanged)
    // The folder as the user reads it: a local path with the system's separators.
    Q_PROPERTY(QString folderText READ folderText NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    // A dialog's name filter, as "Excel или CSV (*.xlsx *.csv)"; empty or "(*)" shows every file.
    Q_PROPERTY(QString nameFilter READ nameFilter WRITE setNameFilter NOTIFY nameFilterChanged)
    // Only folders, for a folder dialog.
    Q_PROPERTY(bool foldersOnly READ foldersOnly WRITE setFoldersOnly NOTIFY foldersOnlyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, UrlRole, IsFolderRole, SizeRole, ModifiedRole };
    Q_ENUM(Role)

    explicit FileBrowser(QObject *parent = nullptr);

    QUrl folder() const { return QUrl::fromLocalFile(folder_); }
    void setFolder(const QUrl &folder);
    QString folderText() const;
    bool canGoUp() const;
    QString nameFilter() const { return nameFilter_; }
    void setNameFilter(const QString &filter);
    bool foldersOnly() const { return foldersOnly_; }
    void setFoldersOnly(bool only);
    int count() const { return int(entries_.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void up();
    // Reads the folder again.
    Q_INVOKABLE void reload();
    // What a typed text names: {"url", "path", "exists", "isFolder", "folderExists"}. A text beginning with "/",
    // "~" or a drive letter is a whole path; any other is read from the folder shown; "file:" URLs are taken too.
    Q_INVOKABLE QVariant resolve(const QString &typed) const;
    // Why no file may be written at the path (the open company file, its attached files, another company or a
    // backup), or empty: the chooser says so instead of offering to replace it.
    Q_INVOKABLE QString saveRefusal(const QString &path) const;
    // The path with ".suffix" added when its name has no suffix yet (and a suffix is given).
    Q_INVOKABLE QString withSuffix(const QString &path, const QString &suffix) const;
    // The name patterns of a filter text: "Excel (*.xlsx *.csv)" gives "*.xlsx" and "*.csv"; none for all files.
    static QStringList patternsOf(const QString &filter);

    // The Bulgarian forms: "512 байта", "4,0 KB", "12 KB", "1,5 MB"; "27.12.2026 03:19".
    static QString sizeText(qint64 bytes);
    static QString timeText(const QDateTime &time);

signals:
    void folderChanged();
    void nameFilterChanged();
    void foldersOnlyChanged();
    void countChanged();

private:
    struct Entry {
        QString name;
        bool folder = false;
        qint64 size = 0;
        QDateTime modified;
    };

    QString folder_;
    QString nameFilter_;
    bool foldersOnly_ = false;
    QList<Entry> entries_;
};
