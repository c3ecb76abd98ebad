#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/shell/ConsolePages.h"
#include "app/shell/DetailPages.h"
#include "app/shell/EditorPages.h"
#include "app/shell/ProxmoxPages.h"
#include "app/shell/WorkloadPages.h"
#include "app/shell/SettingsPages.h"
#include "app/shell/ShellRoutes.h"
#include "app/shell/ToolPages.h"

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration>

#include <memory>

namespace Tollgard::App::Shell {

class AppServices;

// The window's root: the three tabs (dashboard, tools, settings), each with
// its page on a stack of its own (the tab pages switch between them through
// their bottom tab bar), the navigator over them, the in-window
// dialogs, and the search page on request. Every tab page exists as soon as
// the shell does, made in tab order with its share of the services.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made at start-up")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QStringList tabTitles READ TabTitles CONSTANT)
    Q_PROPERTY(Tollgard::App::Framework::Navigator* navigator READ GetNavigator CONSTANT)
    Q_PROPERTY(Tollgard::App::Framework::DialogService* dialogs READ Dialogs CONSTANT)

public:
    enum Tab { DashboardTab = 0, ToolsTab = 1, SettingsTab = 2 };
    Q_ENUM(Tab)

    explicit AppShell(AppServices& services, QObject* parent = nullptr);

    QString Title() const { return QStringLiteral("Tollgard"); }
    QStringList TabTitles() const { return m_tabTitles; }
    Framework::Navigator* GetNavigator() { return m_navigator; }
    Framework::DialogService* Dialogs() { return m_dialogs; }

    // Opens a new search page on the current tab's stack.
    Q_INVOKABLE void showSearch();
    // The endpoint editor (new endpoint) and the credential manager.
    Q_INVOKABLE void showEndpointEditor();
    Q_INVOKABLE void showCredentials();

    // The routers that make each page family, and the routes every page
    // opens other pages through.
    EditorPages& Editors() { return *m_editors; }
    ConsolePages& Consoles() { return *m_consoles; }
    DetailPages& Details() { return *m_details; }
    WorkloadPages& Workloads() { return *m_workloads; }
    ProxmoxPages& Proxmox() { return *m_proxmox; }
    ToolPages& Tools() { return *m_tools; }
    SettingsPages& Settings() { return *m_settings; }
    Pages::PageRoutes& Routes() { return m_routes; }

private:
    AppServices& m_services;
    QStringList m_tabTitles;
    Framework::DialogService* m_dialogs;
    ShellRoutes m_routes{*this};
    Framework::Navigator* m_navigator;
    std::unique_ptr<EditorPages> m_editors;
    std::unique_ptr<ConsolePages> m_consoles;
    std::unique_ptr<DetailPages> m_details;
    std::unique_ptr<WorkloadPages> m_workloads;
    std::unique_ptr<ProxmoxPages> m_proxmox;
    std::unique_ptr<ToolPages> m_tools;
    std::unique_ptr<SettingsPages> m_settings;
};

} // namespace Tollgard::App::Shell
