#pragma once

// Reading action, view and form keys: colon-separated fields, as in "range:active:7:1" or "rep.gl:411".

#include <QString>

#include <utility>

namespace tuvel::views::keys {

// Field `index` of the key, counted from 0: the text between the index-th and the next colon; empty when the key
// has no such field.
QString field(const QString &key, int index);
// Fields `index` to the end, colons included; empty when the key has fewer fields.
QString rest(const QString &key, int index);
// The text before the first colon (the whole key when it has none) and the text after it (null when it has none).
std::pair<QString, QString> split(const QString &key);

// A view key taken apart: "rep.gl.x:411" has the view part "rep.gl.x", the group "rep", the code "gl",
// the name "gl.x" and the parameter "411".
struct ViewKey {
    QString view;  // up to the first ":"
    QString group; // the view part up to its first "."
    QString code;  // between the first and the second "." of the view part
    QString name;  // the view part after the group and its "."
    QString param; // after the first ":"
};

ViewKey viewKey(const QString &key);

} // namespace tuvel::views::keys
