#pragma once

#include "app/framework/Notices.h"
#include "app/framework/PageHost.h"
#include "app/framework/PageViewModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

#include <memory>

namespace Tollgard::App::Framework {

// The only way view models open and close pages. It keeps one stack per tab
// and one modal stack above all tabs, owns every page on them, and decides
// which single page is shown: the top modal page, or else the top page of the
// current tab (and nothing before the window is shown). Whenever that changes
// the old page disappears before the new one appears.
//
// The QML shell mirrors the stacks (PageStack.qml listens to pagePushed and
// pagesPopped); it never changes them itself.
class Navigator : public PageHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell makes the navigator")
    Q_PROPERTY(int currentTab READ CurrentTab WRITE SetCurrentTab NOTIFY CurrentTabChanged)
    Q_PROPERTY(int tabCount READ TabCount CONSTANT)
    Q_PROPERTY(int modalDepth READ ModalDepth NOTIFY StacksChanged)
    Q_PROPERTY(int modalStack READ ModalStackIndex CONSTANT)
    Q_PROPERTY(bool canGoBack READ CanGoBack NOTIFY StacksChanged)
    Q_PROPERTY(Tollgard::App::Framework::PageViewModel* shownPage READ ShownPage NOTIFY ShownPageChanged)

public:
    // The stack index of the modal stack in the signals below.
    static constexpr int ModalStack = -1;

    // The tabs' root pages, in tab order; the first tab is current.
    explicit Navigator(std::vector<std::unique_ptr<PageViewModel>> tabRoots, QObject* parent = nullptr);
    ~Navigator() override;

    int TabCount() const { return static_cast<int>(m_tabs.size()); }
    int CurrentTab() const { return m_currentTab; }
    void SetCurrentTab(int tab);
    int ModalDepth() const { return static_cast<int>(m_modal.size()); }
    static int ModalStackIndex() { return ModalStack; }
    // Something above a tab's root or on the modal stack (which may still
    // refuse to go).
    bool CanGoBack() const;
    int Depth(int stack) const;
    PageViewModel* Root(int tab) const;
    // The page the user sees, or null before the window is shown.
    PageViewModel* ShownPage() const;

    // The window is on screen: the current page appears.
    void SetWindowShown(bool shown);

    // Where pages leave what the user must hear after they are closed.
    void SetNotices(Notices* notices) { m_notices = notices; }
    Notices* GetNotices() const override { return m_notices; }

    // Pushes on the current tab's stack and returns the page.
    PageViewModel* Push(std::unique_ptr<PageViewModel> page);
    // Pops the current tab's top page; a root page stays.
    void Pop();
    void PopToRoot();
    PageViewModel* PushModal(std::unique_ptr<PageViewModel> page);
    // Pops the top modal page, if any.
    void PopModal();

    // The back button: the top page may keep itself (OnBackRequested);
    // otherwise the top modal page, or the current tab's top page above its
    // root, is popped. Returns whether a page was popped.
    Q_INVOKABLE bool goBack();
    // Escape or the back key, when the focused control did not take it: as
    // goBack, except that a page whose content keeps every key (a console)
    // is never left this way.
    Q_INVOKABLE bool backKey();
    // Pops the page and every page above it, from whichever stack holds it.
    void Remove(PageViewModel* page) override;
    // The pages of a stack, bottom first (the QML stacks start from these).
    Q_INVOKABLE QList<QObject*> pages(int stack) const;

Q_SIGNALS:
    void CurrentTabChanged();
    void StacksChanged();
    void ShownPageChanged();
    void pagePushed(int stack, QObject* page);
    // The stack now holds `depth` pages.
    void pagesPopped(int stack, int depth);

private:
    using Stack = std::vector<PageViewModel*>;
    Stack& StackAt(int stack);
    const Stack* StackAtOrNull(int stack) const;
    PageViewModel* Adopt(std::unique_ptr<PageViewModel> page, int stack);
    void PopTo(int stack, size_t depth);
    void UpdateShown();

    std::vector<Stack> m_tabs;
    Stack m_modal;
    int m_currentTab = 0;
    bool m_windowShown = false;
    QPointer<PageViewModel> m_shown;
    QPointer<Notices> m_notices;
};

} // namespace Tollgard::App::Framework
