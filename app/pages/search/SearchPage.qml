import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

Page {
    id: page

    required property SearchViewModel viewModel

    // A tap beside the cards takes the focus (and the keyboard) away.
    TapHandler {
        onTapped: page.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        anchors.topMargin: Theme.spacingMedium
        spacing: Theme.spacingMedium

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Theme.touchSize
            radius: 14 // intrinsic: the search field's own rounding
            color: Theme.cardBackground

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.controlPaddingHorizontal
                anchors.rightMargin: Theme.controlPaddingHorizontal
                spacing: Theme.spacingSmall
                Label {
                    font.family: Theme.iconFont
                    font.pixelSize: Theme.iconSizeSmall
                    color: Theme.textSecondary
                    text: Icons.search
                }
                TextField {
                    id: entry
                    objectName: "searchQuery"
                    focus: true
                    Layout.fillWidth: true
                    placeholderText: Strings.text("search.hint")
                    color: Theme.textPrimary
                    background: null
                    text: page.viewModel.query
                    Accessible.name: Strings.text("search.title")
                    onTextChanged: page.viewModel.query = text
                    // Enter opens the first result; Down moves into the list.
                    onAccepted: {
                        if (results.count > 0) {
                            page.forceActiveFocus()
                            page.viewModel.openRow(0)
                        }
                    }
                    Keys.onDownPressed: {
                        if (results.count > 0) {
                            results.currentIndex = 0
                            results.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                }
            }
        }

        ListView {
            id: results
            objectName: "searchResults"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacingSmall
            bottomMargin: Theme.spacingLarge
            model: page.viewModel.results
            // One tab stop for the results: Up and Down move between them
            // (Up from the first goes back to the field), Enter or Space
            // opens the current one.
            activeFocusOnTab: count > 0
            keyNavigationWraps: false
            Accessible.role: Accessible.List
            Accessible.name: page.viewModel.title
            Keys.onReturnPressed: results.openCurrent()
            Keys.onEnterPressed: results.openCurrent()
            Keys.onSpacePressed: results.openCurrent()
            Keys.onUpPressed: event => {
                if (results.currentIndex <= 0)
                    entry.forceActiveFocus(Qt.BacktabFocusReason)
                else
                    event.accepted = false
            }
            function openCurrent() {
                if (results.currentIndex >= 0 && results.currentIndex < results.count) {
                    page.forceActiveFocus()
                    page.viewModel.openRow(results.currentIndex)
                }
            }

            // The card is the whole delegate's height (its one content item
            // sizes it), and the focus mark sits on its edge, inside what
            // the list clips.
            delegate: Item {
                id: resultCell
                required property string name
                required property string typeLabel
                required property bool disabled
                required property int index

                objectName: "searchResultCard"
                width: ListView.view.width
                implicitHeight: resultCard.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.description: typeLabel
                Accessible.onPressAction: page.viewModel.openRow(index)

                Card {
                    id: resultCard
                    anchors.fill: parent
                    padding: Theme.compactPadding

                    TapHandler {
                        onTapped: {
                            page.forceActiveFocus()
                            page.viewModel.openRow(resultCell.index)
                        }
                    }

                    RowLayout {
                        width: parent.width
                        spacing: Theme.spacingRow

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingXXSmall
                            EmphasisLabel {
                                Layout.fillWidth: true
                                text: resultCell.name
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.fontSizeCallout
                                color: Theme.textPrimary
                                wrapMode: Text.Wrap
                            }
                            Label {
                                Layout.fillWidth: true
                                text: resultCell.typeLabel
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.fontSizeCaption
                                color: Theme.textSecondary
                            }
                        }
                        Label {
                            objectName: "disabledBadge"
                            visible: resultCell.disabled
                            Layout.alignment: Qt.AlignVCenter
                            text: Strings.text("search.disabled")
                            font.pixelSize: Theme.fontSizeTiny
                            font.bold: true
                            color: Theme.warning
                        }
                    }
                }

                FocusRing {
                    anchors.margins: 0
                    shown: resultCell.ListView.isCurrentItem && results.activeFocus
                    shapeRadius: Theme.radiusLarge
                }
            }

            ColumnLayout {
                objectName: "emptyState"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 60 // intrinsic: the empty list's words stand this far down
                visible: page.viewModel.emptyStateVisible
                spacing: Theme.spacingSmall
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: Strings.text("search.emptyTitle")
                    font.pixelSize: Theme.fontSizeEmptyTitle
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: Strings.text("search.emptyHint")
                    color: Theme.textSecondary
                }
            }
        }
    }
}
