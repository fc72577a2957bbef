#pragma once

// One row of the journal, a document or one of its entry lines, drawn by one item: its cells are laid out and
// drawn here instead of by a Text item each, which makes a screenful of rows several times cheaper to make.
// The row takes its cells from the journal model's roles, as required properties, and the columns, colours and
// fonts from a look shared by every row of the view.
//
// A click or a double-click is told by a signal; a cell of two parts (the document and its number, the partner
// and the basis) that is cut shows its whole text in a tip while the pointer is over it (`tipText`, at `tipX`).

#include "app/startup.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class QTextLayout;

// The columns, colours and fonts of the journal's rows: set once in the view, read by every row.
class JournalLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal chevronWidth MEMBER chevronWidth NOTIFY changed)
    Q_PROPERTY(qreal numberWidth MEMBER numberWidth NOTIFY changed)
    Q_PROPERTY(qreal dateWidth MEMBER dateWidth NOTIFY changed)
    Q_PROPERTY(qreal documentWidth MEMBER documentWidth NOTIFY changed)
    Q_PROPERTY(qreal flexWidth MEMBER flexWidth NOTIFY changed)
    Q_PROPERTY(qreal sideWidth MEMBER sideWidth NOTIFY changed)
    Q_PROPERTY(qreal amountWidth MEMBER amountWidth NOTIFY changed)
    Q_PROPERTY(QColor text MEMBER text NOTIFY changed)
    Q_PROPERTY(QColor secondary MEMBER secondary NOTIFY changed)
    Q_PROPERTY(QColor subtle MEMBER subtle NOTIFY changed)
    Q_PROPERTY(QColor primary MEMBER primary NOTIFY changed)
    Q_PROPERTY(QColor warning MEMBER warning NOTIFY changed)
    Q_PROPERTY(QColor danger MEMBER danger NOTIFY changed)
    Q_PROPERTY(QColor posted MEMBER posted NOTIFY changed)
    Q_PROPERTY(QColor background MEMBER background NOTIFY changed)
    Q_PROPERTY(QColor selected MEMBER selected NOTIFY changed)
    Q_PROPERTY(QColor documentBackground MEMBER documentBackground NOTIFY changed)
    Q_PROPERTY(QColor documentSelected MEMBER documentSelected NOTIFY changed)
    Q_PROPERTY(QColor line MEMBER line NOTIFY changed)
    Q_PROPERTY(QColor documentLine MEMBER documentLine NOTIFY changed)
    Q_PROPERTY(QString uiFamily MEMBER uiFamily NOTIFY changed)
    Q_PROPERTY(QString monoFamily MEMBER monoFamily NOTIFY changed)
    Q_PROPERTY(QString iconFamily MEMBER iconFamily NOTIFY changed)
    // Font sizes are given in pixels of the design; this turns them into points.
    Q_PROPERTY(qreal pointsPerPixel MEMBER pointsPerPixel NOTIFY changed)

public:
    explicit JournalLook(QObject *parent = nullptr);
    ~JournalLook() override;

    qreal chevronWidth = 0;
    qreal numberWidth = 0;
    qreal dateWidth = 0;
    qreal documentWidth = 0;
    qreal flexWidth = 0;
    qreal sideWidth = 0;
    qreal amountWidth = 0;
    QColor text, secondary, subtle, primary, warning, danger, posted;
    QColor background, selected, documentBackground, documentSelected, line, documentLine;
    QString uiFamily, monoFamily, iconFamily;
    qreal pointsPerPixel = 0.75;

    // The chevron's size, in pixels.
    static constexpr int iconSize = 20;
    // The rows' fonts, made once for the look's families and size.
    struct Fonts {
        QFont ui, uiBold, small, status, monoMedium, monoBold, monoSmall, icons;
    };
    const Fonts &fonts() const;

signals:
    void changed();

private:
    mutable std::unique_ptr<Fonts> fonts_;
};

class JournalRow : public QQuickItem, public tuvel::TextDrawer {
    Q_OBJECT
    Q_INTERFACES(tuvel::TextDrawer)
    QML_ELEMENT
    Q_PROPERTY(JournalLook *look READ look WRITE setLook NOTIFY lookChanged)
    // The row's cells, the journal model's roles of the same names.
    Q_PROPERTY(bool isDocument MEMBER isDocument_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(int docId MEMBER docId_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(int line MEMBER line_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString numberLabel MEMBER numberLabel_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString date MEMBER date_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString docNumber MEMBER docNumber_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString partner MEMBER partner_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString basis MEMBER basis_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString status MEMBER status_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString statusKey MEMBER statusKey_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString total MEMBER total_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(bool expanded MEMBER expanded_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(bool selected MEMBER selected_ NOTIFY selectedChanged REQUIRED)
    Q_PROPERTY(QString note MEMBER note_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString debit MEMBER debit_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString debitName MEMBER debitName_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString credit MEMBER credit_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString creditName MEMBER creditName_ NOTIFY contentChanged REQUIRED)
    Q_PROPERTY(QString amount MEMBER amount_ NOTIFY contentChanged REQUIRED)
    // What a screen reader reads for the row.
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY contentChanged)
    // The whole text of the cut cell under the pointer, empty when there is none, and where the cell begins.
    Q_PROPERTY(QString tipText READ tipText NOTIFY tipChanged)
    Q_PROPERTY(qreal tipX READ tipX NOTIFY tipChanged)

public:
    explicit JournalRow(QQuickItem *parent = nullptr);
    ~JournalRow() override;

    JournalLook *look() const { return look_; }
    void setLook(JournalLook *look);
    QString accessibleName() const;
    QString tipText() const { return tipText_; }
    qreal tipX() const { return tipX_; }

    // One cell as it is drawn: its text (elided when cut), font, colour, where its line begins in the row and
    // whether the cell's own text was cut.
    struct Cell {
        QString text;
        QFont font;
        QColor color;
        QPointF origin;
        qreal width = 0;
        bool cut = false;
    };
    // The cells, laid out for the row's look and width.
    QList<Cell> cells();

    QList<tuvel::ShownText::Text> drawnTexts() const override;
    // True where the row draws its cells' text itself, with Qt Quick's text node; elsewhere each cell is a Text item
    // under the row.
    static bool drawsText();

signals:
    void lookChanged();
    void contentChanged();
    void selectedChanged();
    void tipChanged();
    void clicked();
    void doubleClicked();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    struct Laid;
    // A cell of two parts: where it begins and ends, and its whole text.
    struct TwoPart {
        qreal from = 0;
        qreal to = 0;
        QString text;
    };

    void invalidate();
    void layOut();
    // Lays out a cell's text in its width, elided when asked; nothing for an empty text or no width.
    const Laid *addCell(const QString &text, const QFont &font, const QColor &color, qreal x, qreal width,
                        Qt::Alignment alignment, bool elide);
    void setTip(const QString &text, qreal x);
    void placeTextItems();

    QPointer<JournalLook> look_;
    bool isDocument_ = false;
    int docId_ = 0;
    int line_ = -1;
    QString numberLabel_, date_, title_, docNumber_, partner_, basis_, status_, statusKey_, total_;
    bool expanded_ = false;
    bool selected_ = false;
    QString note_, debit_, debitName_, credit_, creditName_, amount_;

    bool laidOut_ = false;
    bool nodesDirty_ = true;
    std::vector<std::unique_ptr<Laid>> laid_;
    QList<TwoPart> twoParts_;
    QString tipText_;
    qreal tipX_ = 0;
    bool pressed_ = false;
    bool doubleClick_ = false;
    std::vector<QQuickItem *> textItems_;
};
