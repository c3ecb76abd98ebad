import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// The settings tab: one column of sections (appearance, language,
// dashboard, network, credentials, app lock, backup, about), the version
// line, and the bottom tab bar. The controls stay disabled until the stored
// settings are in; each change goes to the view model, and the control then
// follows what the view model holds again.
Page {
    id: page

    required property SettingsViewModel viewModel

    // A row that opens another page: its title and a chevron; the whole row
    // is the target (Tab reaches it, Enter or Space opens it).
    component LinkRow: T.AbstractButton {
        id: row

        property string title

        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        implicitHeight: Math.max(Theme.touchSize, contentItem.implicitHeight)
        Accessible.name: title
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: FocusRing {
            shown: row.visualFocus
            focused: row.activeFocus
            shapeRadius: Theme.radiusMedium
        }
        contentItem: RowLayout {
            spacing: Theme.spacingMedium
            Label {
                Layout.fillWidth: true
                text: row.title
                color: Theme.textPrimary
                wrapMode: Text.Wrap
            }
            Label {
                Layout.alignment: Qt.AlignVCenter
                font.family: Theme.iconFont
                font.pixelSize: Theme.iconSizeSmall + Theme.spacingXXSmall
                color: Theme.textSecondary
                text: Icons.chevronRight
            }
        }
    }

    // A setting's title on the left, its control on the right.
    component SettingTitle: Label {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        color: Theme.textPrimary
        wrapMode: Text.Wrap
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FormView {
            id: form
            Layout.fillWidth: true
            Layout.fillHeight: true
            columnSpacing: Theme.spacingMedium
            enabled: page.viewModel.loaded

            TitleLabel {
                objectName: "pageTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: page.viewModel.title
            }

            StatusLine {
                objectName: "statusLine"
                text: page.viewModel.statusText
                tone: page.viewModel.statusTone
            }

            FormCard {
                title: Strings.text("settings.appearanceSection")
                RowLayout {
                    Layout.fillWidth: true
                    SettingTitle { text: Strings.text("settings.colourTheme") }
                    ComboBox {
                        id: themePicker
                        objectName: "themePicker"
                        focus: true
                        Layout.preferredWidth: Theme.fieldWidth
                        model: page.viewModel.themeNames
                        currentIndex: page.viewModel.themeIndex
                        Accessible.name: Strings.text("settings.colourTheme")
                        onActivated: function(index) {
                            page.viewModel.chooseTheme(index)
                            currentIndex = Qt.binding(() => page.viewModel.themeIndex)
                        }
                    }
                }
            }

            FormCard {
                title: Strings.text("settings.languageSection")
                RowLayout {
                    Layout.fillWidth: true
                    SettingTitle { text: Strings.text("settings.language") }
                    ComboBox {
                        objectName: "languagePicker"
                        Layout.preferredWidth: Theme.fieldWidth
                        model: page.viewModel.languageNames
                        currentIndex: page.viewModel.languageIndex
                        Accessible.name: Strings.text("settings.language")
                        onActivated: function(index) {
                            page.viewModel.chooseLanguage(index)
                            currentIndex = Qt.binding(() => page.viewModel.languageIndex)
                        }
                    }
                }
                Hint {
                    objectName: "languageNoteLabel"
                    visible: page.viewModel.languageNoteVisible
                    text: Strings.text("settings.languageNote")
                }
            }

            FormCard {
                title: Strings.text("settings.dashboardSection")
                RowLayout {
                    Layout.fillWidth: true
                    SettingTitle { text: Strings.text("settings.refreshInterval") }
                    RefreshIntervalStepper {
                        objectName: "refreshIntervalStepper"
                        from: page.viewModel.refreshMinimum
                        to: page.viewModel.refreshMaximum
                        stepSize: page.viewModel.refreshStep
                        value: page.viewModel.refreshSeconds
                        Accessible.name: Strings.text("settings.refreshInterval")
                        onValueModified: {
                            page.viewModel.setRefreshSeconds(value)
                            value = Qt.binding(() => page.viewModel.refreshSeconds)
                        }
                    }
                }
            }

            FormCard {
                title: Strings.text("settings.networkSection")
                LinkRow {
                    objectName: "noIpRow"
                    title: Strings.text("noIp.title")
                    onClicked: page.viewModel.openNoIpAccount()
                }
                Hint { text: Strings.text("settings.noIpNote") }
                RowLayout {
                    Layout.fillWidth: true
                    SettingTitle { text: Strings.text("settings.serverLocationLookup") }
                    Switch {
                        objectName: "serverLocationLookupSwitch"
                        checked: page.viewModel.serverLocationLookup
                        Accessible.name: Strings.text("settings.serverLocationLookup")
                        onToggled: {
                            page.viewModel.setServerLocationLookup(checked)
                            checked = Qt.binding(() => page.viewModel.serverLocationLookup)
                        }
                    }
                }
                Hint { text: Strings.text("settings.serverLocationLookupNote") }
            }

            FormCard {
                title: Strings.text("settings.credentialsSection")
                LinkRow {
                    objectName: "credentialsRow"
                    title: Strings.text("settings.credentialManager")
                    onClicked: page.viewModel.openCredentials()
                }
            }

            FormCard {
                title: Strings.text("settings.appLockSection")
                RowLayout {
                    Layout.fillWidth: true
                    SettingTitle { text: Strings.text("settings.appLock") }
                    Switch {
                        objectName: "appLockSwitch"
                        enabled: page.viewModel.appLockAvailable
                        busy: page.viewModel.appLockBusy
                        checked: page.viewModel.appLockEnabled
                        Accessible.name: Strings.text("settings.appLock")
                        onToggled: {
                            page.viewModel.setAppLock(checked)
                            checked = Qt.binding(() => page.viewModel.appLockEnabled)
                        }
                    }
                }
                Hint {
                    objectName: "appLockNoteLabel"
                    visible: page.viewModel.appLockNoteVisible
                    color: Theme.toneColor(Tone.Warning, Theme.isDark)
                    text: Strings.text("settings.appLockUnavailable")
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: page.viewModel.appLockPasswordShown
                    spacing: Theme.spacingSmall
                    Hint { text: Strings.text("settings.appLockPasswordHint") }
                    TextField {
                        id: lockPassword
                        objectName: "appLockPasswordEntry"
                        Layout.fillWidth: true
                        echoMode: TextInput.Password
                        // Read-only rather than disabled while the lock is
                        // tried, so the focus stays in the field.
                        readOnly: page.viewModel.appLockBusy
                        placeholderText: Strings.text("lock.password")
                        Accessible.name: Strings.text("lock.passwordName")
                        onAccepted: if (!page.viewModel.appLockBusy) page.viewModel.confirmAppLock(text)
                    }
                    Hint {
                        objectName: "appLockRefusedLabel"
                        visible: page.viewModel.appLockRefused
                        color: Theme.toneColor(Tone.Danger, Theme.isDark)
                        text: Strings.text("settings.appLockRefused")
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingSmall
                        Button {
                            objectName: "appLockTurnOnButton"
                            busy: page.viewModel.appLockBusy
                            text: Strings.text("settings.appLockTurnOn")
                            onClicked: page.viewModel.confirmAppLock(lockPassword.text)
                        }
                        Button {
                            objectName: "appLockCancelButton"
                            busy: page.viewModel.appLockBusy
                            text: Strings.text("common.cancel")
                            onClicked: page.viewModel.cancelAppLock()
                        }
                        BusyIndicator {
                            Layout.preferredWidth: Theme.iconSizeMedium
                            Layout.preferredHeight: Theme.iconSizeMedium
                            padding: 0
                            running: page.viewModel.appLockBusy
                            visible: running
                        }
                    }
                }
                Connections {
                    target: page.viewModel
                    // The password is never kept once it was used or dropped.
                    function onAppLockPasswordShownChanged() {
                        lockPassword.clear()
                        if (page.viewModel.appLockPasswordShown)
                            lockPassword.forceActiveFocus(Qt.OtherFocusReason)
                    }
                }
            }

            FormCard {
                title: Strings.text("settings.backupSection")
                LinkRow {
                    objectName: "backupRow"
                    title: Strings.text("backup.title")
                    onClicked: page.viewModel.openBackup()
                }
                ColumnLayout {
                    objectName: "cloudSyncSection"
                    Layout.fillWidth: true
                    visible: page.viewModel.cloudSync.cloudSyncAvailable
                    spacing: Theme.spacingSmall
                    RowLayout {
                        Layout.fillWidth: true
                        SettingTitle { text: Strings.text("settings.cloudSync") }
                        BusyIndicator {
                            Layout.preferredWidth: Theme.iconSizeMedium
                            Layout.preferredHeight: Theme.iconSizeMedium
                            padding: 0
                            running: page.viewModel.cloudSync.cloudSyncBusy
                            visible: running
                        }
                        Switch {
                            objectName: "cloudSyncSwitch"
                            checked: page.viewModel.cloudSync.cloudSyncEnabled
                            // Nothing leaves the device until the shared folder is chosen.
                            enabled: page.viewModel.cloudSync.cloudFolderChosen || checked
                            Accessible.name: Strings.text("settings.cloudSync")
                            onToggled: {
                                page.viewModel.cloudSync.setCloudSync(checked)
                                checked = Qt.binding(() => page.viewModel.cloudSync.cloudSyncEnabled)
                            }
                        }
                    }
                    Hint { text: Strings.text("settings.cloudSyncNote") }
                    Caption { text: Strings.text("settings.cloudFolder") }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingSmall
                        Label {
                            objectName: "cloudFolderLabel"
                            Layout.fillWidth: true
                            text: page.viewModel.cloudSync.cloudFolderChosen ? page.viewModel.cloudSync.cloudFolder
                                                                   : Strings.text("settings.cloudFolderNone")
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        }
                        Button {
                            objectName: "cloudFolderButton"
                            text: Strings.text("settings.cloudFolderChoose")
                            enabled: !page.viewModel.cloudSync.cloudSyncBusy
                            // A dialog that could not be shown says so on the status line.
                            onClicked: {
                                if (!FileDialogs.open(cloudFolderDialog))
                                    page.viewModel.fileDialogFailed()
                            }
                        }
                    }
                    FolderDialog {
                        id: cloudFolderDialog
                        title: Strings.text("settings.cloudFolderChoose")
                        onAccepted: page.viewModel.cloudSync.chooseCloudFolder(selectedFolder)
                    }
                    ColumnLayout {
                        objectName: "cloudJoinPanel"
                        Layout.fillWidth: true
                        visible: page.viewModel.cloudSync.cloudJoinVisible
                        spacing: Theme.spacingSmall
                        Label {
                            Layout.fillWidth: true
                            text: Strings.text("settings.cloudJoinMessage")
                            wrapMode: Text.Wrap
                        }
                        Button {
                            objectName: "cloudJoinUseCloudButton"
                            text: Strings.text("settings.cloudJoinUseCloud")
                            onClicked: page.viewModel.cloudSync.joinCloud(0)
                        }
                        Hint { text: Strings.text("settings.cloudJoinUseCloudHint") }
                        Button {
                            objectName: "cloudJoinMergeButton"
                            text: Strings.text("settings.cloudJoinMerge")
                            onClicked: page.viewModel.cloudSync.joinCloud(1)
                        }
                        Hint { text: Strings.text("settings.cloudJoinMergeHint") }
                        DangerButton {
                            objectName: "cloudJoinReplaceButton"
                            text: Strings.text("settings.cloudJoinReplace")
                            onClicked: page.viewModel.cloudSync.joinCloud(2)
                        }
                        Hint { text: Strings.text("settings.cloudJoinReplaceHint") }
                        Button {
                            objectName: "cloudJoinCancelButton"
                            text: Strings.text("common.cancel")
                            onClicked: page.viewModel.cloudSync.cancelCloudJoin()
                        }
                    }
                    Label {
                        objectName: "cloudSyncStatusLabel"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: page.viewModel.cloudSync.cloudSyncStatusText
                        color: Theme.toneColor(page.viewModel.cloudSync.cloudSyncStatusTone, Theme.isDark)
                        font.pixelSize: Theme.fontSizeFootnote
                        wrapMode: Text.Wrap
                    }
                    Caption { text: Strings.text("settings.passphrase") }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingSmall
                        TextField {
                            id: passphraseEntry
                            objectName: "passphraseEntry"
                            Layout.fillWidth: true
                            echoMode: TextInput.Password
                            placeholderText: page.viewModel.cloudSync.hasPassphrase ? Strings.text("settings.passphraseSet")
                                                                          : Strings.text("settings.passphrasePlaceholder")
                            Accessible.name: Strings.text("settings.passphrase")
                            onAccepted: page.viewModel.cloudSync.setPassphrase(text)
                        }
                        Button {
                            objectName: "passphraseSaveButton"
                            text: Strings.text("settings.passphraseSave")
                            enabled: passphraseEntry.text.length > 0
                            onClicked: page.viewModel.cloudSync.setPassphrase(passphraseEntry.text)
                        }
                    }
                    Hint { text: Strings.text("settings.passphraseHint") }
                    Connections {
                        target: page.viewModel.cloudSync
                        // The passphrase is never kept in the field once stored.
                        function onPassphraseSaved() { passphraseEntry.clear() }
                    }
                }
            }

            FormCard {
                title: Strings.text("settings.aboutSection")
                LinkRow {
                    objectName: "licencesRow"
                    title: Strings.text("settings.licences")
                    onClicked: page.viewModel.openLicences()
                }
            }

            Label {
                objectName: "versionLabel"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.viewModel.versionText
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.textSecondary
            }
        }

        BottomTabBar {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: Theme.spacingLarge
            Layout.topMargin: Theme.spacingSmall
            activeTab: BottomTab.Settings
            dashboardTitle: Strings.text("tab.dashboard")
            toolsTitle: Strings.text("tab.tools")
            settingsTitle: Strings.text("tab.settings")
            searchTitle: Strings.text("search.title")
            onDashboardRequested: page.viewModel.openTab(BottomTab.Dashboard)
            onToolsRequested: page.viewModel.openTab(BottomTab.Tools)
            onSearchRequested: page.viewModel.openSearch()
        }
    }
}
