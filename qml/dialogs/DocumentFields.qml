pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tuvel

// The fields of the new-document dialog over its form: which ones show follows the kind and the entry mode.
GridLayout {
    id: fields

    required property var form
    readonly property alias dateInput: dateField.inputItem
    readonly property bool single: !form.isInvoice && !form.multi && !form.isTrade
    readonly property var payments: [
        { value: "", text: "по банков път" },
        { value: "в брой", text: "в брой" },
        { value: "с карта", text: "с карта" },
        { value: "с прихващане", text: "с прихващане" }
    ]
    // A sale is made to a customer: partners that are only suppliers are left out, but never the one chosen.
    readonly property var partnerChoices: {
        const options = form.partnerOptions
        if (!form.isSale)
            return options
        const chosen = String(form.partnerId)
        return options.filter(o => {
            const role = String(o.role || "").toLowerCase()
            return o.value === chosen || role.indexOf("доставчик") < 0 || role.indexOf("клиент") >= 0
        })
    }

    columns: 2
    columnSpacing: 12
    rowSpacing: 12

    component Label: Text {
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(12)
        font.weight: Font.DemiBold
    }

    // An analytic field from its description: a drop-down, or a text field right-aligned for numbers.
    component AnalyticField: Item {
        id: analytic
        required property var modelData
        signal changed(string key, string value)
        implicitHeight: modelData.type === "combo" ? combo.implicitHeight : field.implicitHeight
        FormCombo {
            id: combo
            anchors.left: parent.left
            anchors.right: parent.right
            visible: analytic.modelData.type === "combo"
            label: analytic.modelData.label
            options: analytic.modelData.options
            value: analytic.modelData.value
            onPicked: (value) => analytic.changed(analytic.modelData.key, value)
        }
        FormField {
            id: field
            anchors.left: parent.left
            anchors.right: parent.right
            visible: analytic.modelData.type !== "combo"
            label: analytic.modelData.label
            rightAligned: analytic.modelData.type === "number"
            text: analytic.modelData.value
            onEdited: (text) => analytic.changed(analytic.modelData.key, text)
        }
    }

    // The analytic fields, two a row in equal halves, across both columns, placed by hand: a layout nested in
    // this one that gets its fields once the dialog is laid out is not laid out again (Qt 6.4), so its fields fell
    // on one another below the part the body scrolls through; a positioner here loops on its own polish.
    component AnalyticGrid: Item {
        id: analytics
        property var model: []
        readonly property real half: Math.max(0, (width - 12) / 2)
        signal changed(string key, string value)

        // Where the row of the field at `index` begins: below the rows before it, each as tall as its taller field.
        function rowTop(index) {
            let top = 0
            for (let i = 0; i < index - index % 2 && i < shown.count; i += 2)
                top += rowHeight(i) + 12
            return top
        }
        function rowHeight(first) {
            const left = shown.itemAt(first)
            const right = shown.itemAt(first + 1)
            return Math.max(left ? left.implicitHeight : 0, right ? right.implicitHeight : 0)
        }

        Layout.fillWidth: true
        Layout.preferredWidth: 100
        Layout.columnSpan: 2
        implicitHeight: shown.count > 0 ? rowTop(shown.count - 1) + rowHeight(shown.count - 1 - (shown.count - 1) % 2) : 0

        Repeater {
            id: shown
            model: analytics.model
            delegate: AnalyticField {
                required property int index
                width: analytics.half
                x: index % 2 === 0 ? 0 : analytics.half + 12
                y: analytics.rowTop(index)
                onChanged: (key, value) => analytics.changed(key, value)
            }
        }
    }

    // A trade document with a delivery or an invoice: what they name stays, the rest is saved.
    Text {
        objectName: "tradeFixedNote"
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        Layout.columnSpan: 2
        visible: fields.form.tradeFixed
        wrapMode: Text.WordWrap
        text: "По документа има доставка или фактура: датата, контрагентът и редовете не се променят. "
              + "Срокът и бележката се записват."
        color: Theme.textSecondary
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(12.5)
    }

    // The date and beside it the trade document's term or the number, in halves of the row; where the number's
    // hint ("№ 0000001205 · автоматично") needs more than half, it takes it from the date. Placed by hand, as the
    // analytic fields are.
    Item {
        id: dateRow
        Layout.fillWidth: true
        Layout.columnSpan: 2
        implicitHeight: dateField.implicitHeight
        readonly property real half: Math.max(0, (width - 12) / 2)
        readonly property real hintWidth: numberField.visible ? Math.ceil(hintMetrics.advanceWidth(numberField.placeholder)) + 24 : 0
        readonly property real sideWidth: Math.max(half, Math.min(hintWidth, width - 12 - 140))

        FontMetrics {
            id: hintMetrics
            font: numberField.inputItem.font
        }

        FormField {
            id: dateField
            width: dateRow.width - 12 - dateRow.sideWidth
            label: "Дата"
            readOnly: fields.form.tradeFixed
            text: fields.form.date
            onEdited: (text) => fields.form.date = text
        }

        FormField {
            x: dateField.width + 12
            width: dateRow.sideWidth
            visible: fields.form.isTrade
            label: fields.form.kind === DocKinds.quote ? "Валидна до"
                 : fields.form.kind === DocKinds.proforma ? "Плащане до" : "Срок за доставка"
            placeholder: "дд.мм.гггг"
            text: fields.form.validUntil
            onEdited: (text) => fields.form.validUntil = text
        }

        FormField {
            id: numberField
            x: dateField.width + 12
            width: dateRow.sideWidth
            visible: !fields.form.isTrade
            label: "Номер"
            readOnly: !fields.form.numberEditable
            placeholder: fields.form.numberEditable ? "от документа" : fields.form.numberHint
            text: fields.form.numberEditable ? fields.form.number : ""
            onEdited: (text) => fields.form.number = text
        }
    }

    FormCombo {
        Layout.fillWidth: true
        Layout.columnSpan: 2
        visible: fields.form.ranges.length > 1
        label: "Серия за номерация"
        options: fields.form.ranges
        value: fields.form.rangeId
        onPicked: (value) => fields.form.rangeId = value
    }

    FormCombo {
        Layout.fillWidth: true
        Layout.columnSpan: 2
        visible: fields.form.isInvoice || fields.form.isTrade
        label: "Контрагент"
        readOnly: fields.form.tradeFixed
        options: fields.partnerChoices
        value: String(fields.form.partnerId)
        onPicked: (value) => {
            fields.form.partnerId = parseInt(value, 10) || 0
            fields.form.applyPartnerRule()
        }
    }

    FormField {
        Layout.fillWidth: true
        Layout.columnSpan: 2
        label: fields.form.isTrade ? "Бележка (условия, срок на доставка)" : "Основание"
        text: fields.form.basis
        onEdited: (text) => {
            fields.form.basis = text
            fields.form.applyBasisRule()
        }
    }

    FormCombo {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        Layout.columnSpan: fields.form.byLines ? 2 : 1
        visible: fields.form.isInvoice
        label: fields.form.byLines ? "Сметка за редовете със свободен текст" : "Сметка"
        options: fields.form.accountOptions
        value: fields.form.account
        onPicked: (value) => fields.form.account = value
    }

    FormField {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        visible: fields.form.isInvoice && !fields.form.byLines
        label: "Данъчна основа, " + fields.form.currency
        rightAligned: true
        placeholder: "0,00"
        text: fields.form.base
        onEdited: (text) => fields.form.base = text
    }

    Row {
        Layout.columnSpan: 2
        visible: fields.form.showRate && !fields.form.byLines
        spacing: 10
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "Ставка на ДДС"
        }
        Segmented {
            options: [{ value: "20", text: "20 %" }, { value: "9", text: "9 %" }, { value: "0", text: "0 %" }]
            value: fields.form.rate
            onPicked: (value) => {
                fields.form.rate = value
                fields.form.pickDeal("")
            }
        }
    }

    FormCombo {
        Layout.fillWidth: true
        Layout.columnSpan: 2
        visible: fields.form.isInvoice
        label: fields.form.byLines ? "Вид сделка по ЗДДС за редовете без собствен вид" : "Вид сделка по ЗДДС"
        options: fields.form.deals
        value: fields.form.deal
        onPicked: (value) => fields.form.pickDeal(value)
    }

    // The entry mode, and with the lines their currency at the right, or under the mode when both do not fit.
    // Positioners, not a nested layout: Qt 6.4's layout inside the grid does not place items that become visible
    // while its own width stays, and drew the currency over the mode's label.
    Item {
        id: modeRow
        Layout.fillWidth: true
        Layout.columnSpan: 2
        visible: fields.form.isInvoice
        readonly property bool wraps: linesCurrency.visible && modeGroup.width + 20 + linesCurrency.width > width
        implicitHeight: wraps ? modeGroup.height + 10 + linesCurrency.height
                              : Math.max(modeGroup.height, linesCurrency.visible ? linesCurrency.height : 0)

        Row {
            id: modeGroup
            spacing: 10
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Въвеждане"
            }
            Segmented {
                options: [{ value: "sum", text: "Една сума" }, { value: "lines", text: "По редове" }]
                value: fields.form.byLines ? "lines" : "sum"
                onPicked: (value) => fields.form.byLines = value === "lines"
            }
        }

        Row {
            id: linesCurrency
            objectName: "linesCurrency"
            x: modeRow.wraps ? 0 : modeRow.width - width
            y: modeRow.wraps ? modeGroup.height + 10 : (modeRow.height - height) / 2
            visible: fields.form.byLines
            spacing: 10
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Валута"
            }
            FormCombo {
                width: 230
                compact: true
                label: "Валута"
                options: fields.form.currencyOptions
                value: fields.form.currency
                onPicked: (value) => fields.form.pickCurrency(value)
            }
            FormField {
                objectName: "linesRate"
                width: 110
                visible: fields.form.currency !== "EUR"
                compact: true
                label: "Курс за 1 EUR"
                rightAligned: true
                placeholder: "за 1 EUR"
                text: fields.form.fxRate
                onEdited: (text) => fields.form.fxRate = text
            }
        }
    }

    FormCombo {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        visible: fields.form.isInvoice && !fields.form.byLines
        label: "Валута на документа"
        options: fields.form.currencyOptions
        value: fields.form.currency
        onPicked: (value) => fields.form.pickCurrency(value)
    }

    FormField {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        visible: fields.form.isInvoice && !fields.form.byLines
        enabled: fields.form.currency !== "EUR"
        opacity: enabled ? 1 : 0.5
        label: fields.form.currency === "EUR" ? "Курс" : fields.form.currency + " за 1 EUR"
        rightAligned: true
        placeholder: fields.form.currency === "EUR" ? "в евро" : "курс за датата"
        text: fields.form.fxRate
        onEdited: (text) => fields.form.fxRate = text
    }

    InvoiceGrid {
        objectName: "invoiceGrid"
        Layout.fillWidth: true
        Layout.columnSpan: 2
        visible: fields.form.byLines
        readOnly: fields.form.tradeFixed
        model: fields.form.invoiceLines
    }

    FormField {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        visible: fields.form.byLines && fields.form.isInvoice
        label: "Дата на данъчното събитие"
        placeholder: "датата на документа"
        text: fields.form.taxEventDate
        onEdited: (text) => fields.form.taxEventDate = text
    }

    FormCombo {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        visible: fields.form.byLines && fields.form.isInvoice
        label: "Плащане"
        options: fields.payments
        value: fields.form.paymentMethod
        onPicked: (value) => fields.form.paymentMethod = value
    }

    FormField {
        Layout.fillWidth: true
        Layout.columnSpan: 2
        visible: fields.form.byLines && fields.form.isInvoice
        label: "Основание за нулева ставка или за неначисляване на ДДС"
        placeholder: "празно, ако всички редове са с ДДС; иначе член от ЗДДС"
        text: fields.form.vatBasis
        onEdited: (text) => fields.form.vatBasis = text
    }

    Row {
        Layout.columnSpan: 2
        visible: !fields.form.isInvoice && !fields.form.isTrade
        spacing: 10
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "Статии"
        }
        Segmented {
            options: [{ value: "one", text: "Един ред" }, { value: "many", text: "Няколко реда" }]
            value: fields.form.multi ? "many" : "one"
            onPicked: (value) => fields.form.multi = value === "many"
        }
    }

    LineGrid {
        id: lineGrid
        Layout.fillWidth: true
        Layout.columnSpan: 2
        visible: fields.form.multi
        model: fields.form.grid
        accounts: fields.form.allAccounts
    }

    Caps {
        Layout.columnSpan: 2
        Layout.topMargin: 4
        visible: fields.form.multi && fields.form.grid.currentFields.length > 0
        text: "АНАЛИТИЧНОСТ НА РЕД " + (fields.form.grid.current + 1)
    }

    AnalyticGrid {
        visible: fields.form.multi && fields.form.grid.currentFields.length > 0
        model: fields.form.multi ? fields.form.grid.currentFields : []
        onChanged: (key, value) => fields.form.grid.setFeature(key, value)
    }

    FormCombo {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        visible: fields.single
        label: "Дебит"
        options: fields.form.allAccounts
        value: fields.form.debit
        onPicked: (value) => fields.form.debit = value
    }

    FormCombo {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        visible: fields.single
        label: "Кредит"
        options: fields.form.allAccounts
        value: fields.form.credit
        onPicked: (value) => fields.form.credit = value
    }

    FormCombo {
        Layout.fillWidth: true
        Layout.columnSpan: 2
        visible: fields.form.showSettle
        label: "Плаща фактура"
        options: fields.form.settleOptions
        value: fields.form.settleKey
        onPicked: (value) => fields.form.pickSettlement(value)
    }

    FormField {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        visible: fields.single
        label: "Сума, EUR"
        rightAligned: true
        placeholder: "0,00"
        text: fields.form.amount
        onEdited: (text) => fields.form.amount = text
    }

    Caps {
        Layout.columnSpan: 2
        Layout.topMargin: 4
        visible: !fields.form.multi && fields.form.analytics.length > 0
        text: "АНАЛИТИЧНОСТ"
    }

    AnalyticGrid {
        visible: !fields.form.multi && fields.form.analytics.length > 0
        model: fields.form.multi ? [] : fields.form.analytics
        onChanged: (key, value) => fields.form.setAnalytic(key, value)
    }
}
