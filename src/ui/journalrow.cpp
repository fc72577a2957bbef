/*
 * Draws one journal row as a single item: property changes mark it stale, a polish pass lays its
 * cells out, and a paint pass turns them into scene graph nodes. Layout reads the column widths,
 * colours and fonts from a look object shared between rows, and leaves a list of positioned cells
 * plus the spans of two-part cells that were cut. Two flags carry the state: one says the cells
 * match the content, the other that the nodes must be rebuilt, so a selection change or a resize
 * redraws without a new text layout. Depending on the build, the text goes into the row's own node
 * or into child Text items fed from the same cells. Mouse events become click signals, and
 * hovering looks up the cut spans to set the tip.
 */
#include "ui/journalrow.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QTextLayout>
#ifdef TUVEL_JOURNAL_TEXT_NODE
#include <QtGui/private/qtextengine_p.h>
#include <QtQuick/private/qquicktextnode_p.h>
#else
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#endif

#include <algorithm>
#include <cmath>
#include <climits>

namespace {

// Gives the implicit height and also the box in which cell text is centred vertically, so an item
// stretched taller keeps its text in the top 32 pixels.
constexpr qreal rowHeight = 32;
// Wide enough for any cell's line: a cell's text is one line, cut to its width.
constexpr qreal unbounded = 1e6;

// Shared by the cells, the ellipsis measurement and the texts reported by drawnTexts, so that
// their widths agree. An option changed for one of them alone would shift where text is cut.
QTextOption cellOption()
{
    // As Qt Quick's text lays itself out: by the font's design metrics, on one line.
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    return option;
}

// The layout must already have its font and text option. Setting new text discards the earlier
// line, so a caller that lays out again must use the returned line, as addCell does after eliding.
QTextLine layOutLine(QTextLayout &layout, const QString &text)
{
    layout.setText(text);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(unbounded);
    line.setPosition(QPointF());
    layout.endLayout();
    return line;
}

#ifndef TUVEL_JOURNAL_TEXT_NODE
// The text of a laid-out line cut at its end to the width, as Qt's text engine cuts it: whole characters, as many
// as fit before the ellipsis, at the widths of the line's own layout.
QString elidedRight(const QTextLayout &layout, const QTextLine &line, qreal width)
{
    const QString text = layout.text();
    const QString ellipsis = QFontMetricsF(layout.font()).inFont(QChar(0x2026)) ? QString(QChar(0x2026))
                                                                                : QStringLiteral("...");
    // The ellipsis is measured through a layout of its own with the cell's font and option,
    // because its width is taken off the cell before characters are counted.
    QTextLayout ellipsisLayout(QString(), layout.font());
    ellipsisLayout.setTextOption(cellOption());
    // Widths in the engine's 1/64 of a pixel.
    const auto fixed = [](qreal value) { return std::round(value * 64) / 64; };
    // Both widths are rounded to 1/64 before subtracting: 10.01 becomes 641/64, or 10.015625. The
    // result is zero or less when the cell is no wider than the ellipsis, and the loop then stops
    // at once and leaves the ellipsis alone.
    const qreal available = fixed(width) - fixed(layOutLine(ellipsisLayout, ellipsis).naturalTextWidth());
    int pos = 0;
    int next = 0;
    qreal current = 0;
    // Here pos trails next by one cursor position, so it ends at the last boundary that still
    // fits. With characters 10 wide, a width of 45 and an ellipsis of 10, 35 is available: next
    // reaches 4 at 40, pos is 3, and the result is 40 wide. Stepping by cursor positions keeps a
    // surrogate pair or a combining sequence whole.
    do {
        pos = next;
        next = layout.nextCursorPosition(pos, QTextLayout::SkipCharacters);
        current = line.cursorToX(next);
    } while (next < text.size() && current < available);
    return text.left(pos) + ellipsis;
}
#endif

} // namespace

// One laid-out cell. It is held by pointer because a QTextLayout can be neither copied nor moved,
// and so that its address holds while the list grows. The width is that of the text as finally
// laid out, after any cut, not that of the column.
struct JournalRow::Laid {
    QTextLayout layout;
    QPointF origin;
    QColor color;
    qreal width = 0;
    bool cut = false;
};

JournalLook::JournalLook(QObject *parent) : QObject(parent)
{
    // Connected in the constructor, ahead of any row's own connection, so the old fonts are gone
    // before a row hears of the change. The signal comes from writes through the properties;
    // assigning a public member directly in C++ does not emit it.
    connect(this, &JournalLook::changed, this, [this] { fonts_.reset(); });
}

JournalLook::~JournalLook() = default;

// Built on first use and kept until the look changes. The returned reference dies with that reset,
// so use it within one layout and do not store it.
const JournalLook::Fonts &JournalLook::fonts() const
{
    if (!fonts_) {
        // The application's font with the family, size and weight, as a Text's font is; Qt Quick lays text out at
        // half-point steps.
        const auto font = [this](const QString &family, qreal pixels, int weight) {
            QFont font = QGuiApplication::font();
            font.setFamilies({family});
            // Rounds to half points. At 0.75 points per pixel, 14 pixels give 10.5 points, 12.5
            // give 9.375 and so 9.5, and 13 give 9.75 and so 10.
            font.setPointSizeF(qRound(pixels * pointsPerPixel * 2) / 2.0);
            font.setWeight(QFont::Weight(weight));
            return font;
        };
        QFont icons = QGuiApplication::font();
        icons.setFamilies({iconFamily});
        icons.setPixelSize(iconSize);
        // The values fill the struct by position, so their order must follow the order of its
        // fields.
        fonts_ = std::make_unique<Fonts>(Fonts{
            font(uiFamily, 14, QFont::Normal), font(uiFamily, 14, QFont::DemiBold), font(uiFamily, 12.5, QFont::Normal),
            font(uiFamily, 12.5, QFont::Medium), font(monoFamily, 13, QFont::Medium),
            font(monoFamily, 13, QFont::DemiBold), font(monoFamily, 12.5, QFont::Normal), icons});
    }
    return *fonts_;
}

JournalRow::JournalRow(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode for the item.
    setFlag(ItemHasContents);
    setImplicitHeight(rowHeight);
    setAcceptedMouseButtons(Qt::LeftButton);
#if QT_CONFIG(cursor)
    setCursor(Qt::PointingHandCursor);
#endif
    connect(this, &JournalRow::contentChanged, this, &JournalRow::invalidate);
    // A change of selection restyles the row in place: its cells stay as they are laid out.
    connect(this, &JournalRow::selectedChanged, this, [this] {
        nodesDirty_ = true;
        update();
    });
}

// Defined here, where Laid is a complete type, since destroying the list of cells needs its
// definition.
JournalRow::~JournalRow() = default;

void JournalRow::setLook(JournalLook *look)
{
    if (look_ == look)
        return;
    if (look_)
        disconnect(look_, nullptr, this, nullptr);
    look_ = look;
    if (look_)
        connect(look_, &JournalLook::changed, this, &JournalRow::invalidate);
    // The old look was disconnected first, so its later changes no longer touch this row. The row
    // is marked stale before the signal, so a handler that asks for the cells gets them for the
    // new look.
    invalidate();
    emit lookChanged();
}

// Parts are joined even when empty: title A, number 7, no partner and status S read as "A 7, , S".
QString JournalRow::accessibleName() const
{
    if (isDocument_)
        return title_ + QLatin1Char(' ') + docNumber_ + QStringLiteral(", ") + partner_ + QStringLiteral(", ")
               + status_;
    return note_ + QStringLiteral(", дебит ") + debit_ + QStringLiteral(", кредит ") + credit_ + QStringLiteral(", ")
           + amount_;
}

// Only sets flags and schedules work, so a model that changes many properties in a row causes one
// layout, not one per property. Polishing runs before the scene graph is synchronised, so the
// cells are ready when nodes are built.
void JournalRow::invalidate()
{
    laidOut_ = false;
    nodesDirty_ = true;
    polish();
    update();
}

void JournalRow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Cell positions come from the look's columns and the fixed row height, not from the item's
    // size, so a resize needs new rectangles but no new layout. A mere move needs neither.
    if (newGeometry.size() != oldGeometry.size()) {
        nodesDirty_ = true;
        update();
    }
}

// The returned pointer stays valid until the next layOut clears the list. Callers must handle
// null, which they get for an empty text or a width of zero or less.
const JournalRow::Laid *JournalRow::addCell(const QString &text, const QFont &font, const QColor &color, qreal x,
                                            qreal width, Qt::Alignment alignment, bool elide)
{
    if (text.isEmpty() || width <= 0)
        return nullptr;
    auto laid = std::make_unique<Laid>();
    laid->layout.setFont(font);
    laid->layout.setTextOption(cellOption());
    QTextLine line = layOutLine(laid->layout, text);
    if (elide && line.naturalTextWidth() > width) {
#ifdef TUVEL_JOURNAL_TEXT_NODE
        const QString elided = laid->layout.engine()->elidedText(Qt::ElideRight, QFixed::fromReal(width));
#else
        const QString elided = elidedRight(laid->layout, line, width);
#endif
        line = layOutLine(laid->layout, elided);
        laid->cut = true;
    }
    laid->width = line.naturalTextWidth();
    qreal dx = 0;
    // The offset uses the width after eliding: a text 60 wide, right-aligned in a cell of 100,
    // starts 40 in.
    if (alignment & Qt::AlignRight)
        dx = width - laid->width;
    else if (alignment & Qt::AlignHCenter)
        dx = (width - laid->width) / 2;
    laid->origin = QPointF(x + dx, (rowHeight - line.height()) / 2);
    laid->color = color;
    laid_.push_back(std::move(laid));
    return laid_.back().get();
}

void JournalRow::layOut()
{
    // Set before the check for a look, so a row without one counts as laid out with no cells until
    // setLook invalidates it.
    laidOut_ = true;
    laid_.clear();
    twoParts_.clear();
    if (!look_)
        return;
    const JournalLook &look = *look_;
    const JournalLook::Fonts &fonts = look.fonts();

    // The first part as wide as it needs, up to 8 short of the cell's end; the second 5 after it, also 8 short. A
    // second part with no room left is not drawn, and counts as cut.
    const auto twoPart = [&](qreal x, qreal width, const QString &first, const QColor &firstColor,
                             const QString &second, const QFont &secondFont) {
        const Laid *firstLaid = addCell(first, fonts.uiBold, firstColor, x, std::max<qreal>(0, width - 8),
                                        Qt::AlignLeft, true);
        // With a cell 200 wide and a first part 90 wide, the second starts at 95 and has 200 - 95
        // - 8 = 97. A first part that fills its 192 leaves the second -5, so addCell returns null
        // and the cell counts as cut.
        const qreal secondX = (firstLaid ? firstLaid->width : 0) + 5;
        const Laid *secondLaid = addCell(second, secondFont, look.secondary, x + secondX, width - secondX - 8,
                                         Qt::AlignLeft, true);
        const bool cut = (firstLaid && firstLaid->cut) || (secondLaid ? secondLaid->cut : !second.isEmpty());
        if (cut)
            twoParts_.append({x, x + width, first + QLatin1Char(' ') + second});
    };

    qreal x = 0;
    if (isDocument_) {
        const qreal icon = JournalLook::iconSize;
        // Eliding is off so that the icon's name reaches the icon font whole; a shortened name
        // would be a different text.
        addCell(expanded_ ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), fonts.icons, look.primary,
                x + std::round((look.chevronWidth - icon) / 2), icon, Qt::AlignHCenter, false);
        x += look.chevronWidth;
        addCell(numberLabel_, fonts.monoMedium, look.secondary, x, look.numberWidth, Qt::AlignLeft, true);
        x += look.numberWidth;
        addCell(date_, fonts.monoMedium, look.text, x, look.dateWidth, Qt::AlignLeft, true);
        x += look.dateWidth;
        twoPart(x, look.documentWidth, title_, look.text, docNumber_, fonts.monoSmall);
        x += look.documentWidth;
        // The 12 taken off here is added back as a gap below. Both kinds of row advance by the
        // same total before the last column, so the amounts of entry lines stand under the totals
        // of documents.
        const qreal partyWidth = look.flexWidth + look.sideWidth - 12;
        twoPart(x, partyWidth, partner_, look.primary, QStringLiteral("· ") + basis_, fonts.ui);
        x += partyWidth + 12;
        // The colour follows the status key, not the displayed status text; a key not listed here
        // gets the posted colour.
        const QColor statusColor = statusKey_ == QLatin1String("draft")      ? look.warning
                                   : statusKey_ == QLatin1String("reversed") ? look.danger
                                   : statusKey_ == QLatin1String("storno")
                                       || statusKey_ == QLatin1String("credited") ? look.secondary
                                                                             : look.posted;
        addCell(status_, fonts.status, statusColor, x, look.sideWidth, Qt::AlignLeft, true);
        x += look.sideWidth;
        addCell(total_, fonts.uiBold, look.primary, x, look.amountWidth, Qt::AlignRight, true);
    } else {
        x += look.chevronWidth;
        addCell(numberLabel_, fonts.monoSmall, look.secondary, x, look.numberWidth, Qt::AlignLeft, true);
        // An entry line shows no date but still steps over that column, which keeps its note
        // aligned with the document's title.
        x += look.numberWidth + look.dateWidth;
        const qreal noteWidth = look.documentWidth + look.flexWidth - 12;
        addCell(note_, fonts.ui, look.text, x, noteWidth, Qt::AlignLeft, true);
        x += noteWidth + 12;
        // The amount first: the credit account's name runs on into its cell, up to 12 before its text.
        const qreal amountX = x + 2 * look.sideWidth;
        const Laid *amount = addCell(amount_, fonts.uiBold, look.text, amountX, look.amountWidth, Qt::AlignRight, true);
        // The left edge of the amount's text, or the far edge of its column when there is no
        // amount.
        const qreal amountStart = amount ? amount->origin.x() : amountX + look.amountWidth;
        // An account: its code as wide as it is, its name 6 after it, 10 short of the cell's end.
        for (const auto &[account, accountName] : {std::pair{&debit_, &debitName_}, std::pair{&credit_, &creditName_}}) {
            const Laid *code = addCell(*account, fonts.monoBold, look.text, x, unbounded, Qt::AlignLeft, false);
            const qreal nameX = x + (code ? code->width : 0) + 6;
            // Take a credit cell at 600 with side columns of 150: its usual end is 740. An amount
            // text starting at 790 lets the name run to 778; one starting at 750 would give 738,
            // so 740 stands. The test compares addresses, so equal debit and credit codes are
            // still told apart.
            const qreal end = account == &credit_ ? std::max(x + look.sideWidth - 10, amountStart - 12)
                                                  : x + look.sideWidth - 10;
            // A code that reaches past the end leaves no width, and the name is then not drawn.
            addCell(*accountName, fonts.small, look.subtle, nameX, end - nameX, Qt::AlignLeft, true);
            x += look.sideWidth;
        }
    }
}

// Lays out on demand, so a caller need not wait for the polish pass. The returned cells are copies
// and outlive the next layout.
QList<JournalRow::Cell> JournalRow::cells()
{
    if (!laidOut_)
        layOut();
    QList<Cell> cells;
    for (const auto &laid : laid_)
        cells.append({laid->layout.text(), laid->layout.font(), laid->color, laid->origin, laid->width, laid->cut});
    return cells;
}

bool JournalRow::drawsText()
{
#ifdef TUVEL_JOURNAL_TEXT_NODE
    return true;
#else
    return false;
#endif
}

QList<tuvel::ShownText::Text> JournalRow::drawnTexts() const
{
    QList<tuvel::ShownText::Text> texts;
    // Text items of its own are found as any other.
    if (!drawsText())
        return texts;
    const bool drawn = isVisible() && window();
    // The cast is there because cells() may have to lay out first, which changes only the cached
    // layout. The texts come already cut, hence the unbounded width and single line set below.
    for (const Cell &cell : const_cast<JournalRow *>(this)->cells()) {
        tuvel::ShownText::Text text;
        text.font = cell.font;
        text.text = cell.text;
        text.drawn = drawn;
        text.option = cellOption();
        text.width = unbounded;
        text.maximumLines = 1;
        text.origin = mapToScene(cell.origin).x();
        texts.append(text);
    }
    return texts;
}

void JournalRow::updatePolish()
{
    if (!laidOut_)
        layOut();
    if (!drawsText())
        placeTextItems();
    // Must follow the layout, which fills the list of cut cells. A row with nothing cut takes no
    // hover events, so its tip is cleared here rather than by a pointer move.
    setAcceptHoverEvents(!twoParts_.isEmpty());
    if (twoParts_.isEmpty())
        setTip(QString(), 0);
}

QSGNode *JournalRow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QSGNode *root = old ? old : new QSGNode;
    // Without a look the dirty flag stays set, so the nodes are built once one is there. Otherwise
    // unchanged nodes are handed back as they are.
    if (!nodesDirty_ || !look_)
        return root;
    nodesDirty_ = false;
    if (!laidOut_)
        layOut();
    while (QSGNode *child = root->firstChild()) {
        root->removeChildNode(child);
        delete child;
    }
    const auto addRectangle = [&](const QRectF &rect, const QColor &color) {
        QSGRectangleNode *node = window()->createRectangleNode();
        node->setRect(rect);
        node->setColor(color);
        root->appendChildNode(node);
    };
    const JournalLook &look = *look_;
    // Nodes are painted in the order they are added: background, bottom line, selection bar, then
    // text. Adding the background later would cover the rest.
    addRectangle(QRectF(0, 0, width(), height()),
                 isDocument_ ? (selected_ ? look.documentSelected : look.documentBackground)
                             : (selected_ ? look.selected : look.background));
    addRectangle(QRectF(0, height() - 1, width(), 1), isDocument_ ? look.documentLine : look.line);
    if (selected_)
        addRectangle(QRectF(0, 0, 3, height()), look.primary);
#ifdef TUVEL_JOURNAL_TEXT_NODE
    auto *text = new QQuickTextNode(this);
    for (const auto &laid : laid_)
        text->addTextLayout(laid->origin, &laid->layout, laid->color);
    root->appendChildNode(text);
#endif
    return root;
}

void JournalRow::placeTextItems()
{
#ifndef TUVEL_JOURNAL_TEXT_NODE
    // Where Qt Quick's text node cannot be used, each cell is a plain Text item, placed where the node would
    // draw it; the items are made once and kept for the row's next contents.
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    // The component is a named direct child of the engine, so rows of one engine share it and the
    // QML is compiled once.
    auto *component = engine->findChild<QQmlComponent *>(QStringLiteral("journalRowCell"), Qt::FindDirectChildrenOnly);
    if (!component) {
        component = new QQmlComponent(engine, engine);
        component->setObjectName(QStringLiteral("journalRowCell"));
        component->setData("import QtQuick\nText { textFormat: Text.PlainText }\n", QUrl());
    }
    while (textItems_.size() < laid_.size()) {
        auto *item = qobject_cast<QQuickItem *>(component->create(qmlContext(this)));
        if (!item)
            return;
        // The first call gives the row ownership of the item, the second places it in the row's
        // visual tree; both are needed.
        item->setParent(this);
        item->setParentItem(this);
        textItems_.push_back(item);
    }
    // Item i shows cell i. A document with all nine cells filled that becomes an entry line with
    // seven hides the last two items instead of deleting them.
    for (size_t i = 0; i < textItems_.size(); ++i) {
        QQuickItem *item = textItems_[i];
        const bool used = i < laid_.size();
        item->setVisible(used);
        if (!used)
            continue;
        const Laid &laid = *laid_[i];
        item->setProperty("text", laid.layout.text());
        item->setProperty("font", laid.layout.font());
        item->setProperty("color", laid.color);
        item->setPosition(laid.origin);
    }
#endif
}

void JournalRow::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes the row receive the matching release, where the click is decided;
    // a release outside the row is not a click.
    pressed_ = true;
    event->accept();
}

void JournalRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release of a double-click's second press is not another click.
    if (pressed_ && !doubleClick_ && contains(event->position()))
        emit clicked();
    pressed_ = false;
    doubleClick_ = false;
    event->accept();
}

void JournalRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click thus gives clicked on the first release, then doubleClicked on the second
    // press, and nothing on the last release, which clears both flags.
    pressed_ = true;
    doubleClick_ = true;
    emit doubleClicked();
    event->accept();
}

void JournalRow::hoverMoveEvent(QHoverEvent *event)
{
    const qreal x = event->position().x();
    // Spans include their start but not their end. With cut cells at 300 to 500 and 500 to 788, a
    // pointer at 500 belongs to the second.
    const auto part = std::find_if(twoParts_.cbegin(), twoParts_.cend(),
                                   [x](const TwoPart &p) { return x >= p.from && x < p.to; });
    if (part == twoParts_.cend())
        setTip(QString(), 0);
    else
        setTip(part->text, part->from);
}

void JournalRow::hoverLeaveEvent(QHoverEvent *)
{
    setTip(QString(), 0);
}

void JournalRow::setTip(const QString &text, qreal x)
{
    // The tip's position is the cell's start, not the pointer's, so moving within one cell changes
    // nothing and emits no signal.
    if (tipText_ == text && tipX_ == x)
        return;
    tipText_ = text;
    tipX_ = x;
    emit tipChanged();
}
