#pragma once

// Outside XML files read safely: what the readers refuse and how the XML reader's errors are told.

#include <QString>

class QXmlStreamReader;

namespace tuvel::xmlinput {

// Deeper nesting than any invoice, statement or rate file has.
inline constexpr int MaxDepth = 64;

// The refusal of a document type declaration or an entity reference.
QString dtdRefusal();
// The refusal of nesting over MaxDepth levels.
QString depthRefusal();
// An xsd:boolean's true: "true" or "1".
bool isTrue(const QString &text);
// The XML reader's error in Bulgarian (its own texts are English).
QString errorText(const QXmlStreamReader &xml);

} // namespace tuvel::xmlinput
