import QtQuick
import QtQuick.Controls
import Tollgard

// Shows one of the navigator's stacks. The navigator owns the stack; this
// view only follows it, creating each page's QML file with its view model.
StackView {
    id: stack

    required property Navigator navigator
    required property int stackIndex

    // The view model outlives the page made for it: a closed view model
    // deletes its item and goes only once it is gone (attachView), so no
    // binding meets a view model that died first.
    function pushPage(page) {
        const item = stack.push(page.pageUrl, { "viewModel": page }, StackView.Immediate)
        if (item)
            page.attachView(item)
    }

    // The page on top takes the keyboard focus whenever it becomes the one
    // shown, so its first field (the item inside it with focus: true), or the
    // page itself, answers keys without a click.
    function focusTop() {
        if (stack.visible && stack.currentItem)
            stack.currentItem.forceActiveFocus(Qt.OtherFocusReason)
    }

    onCurrentItemChanged: focusTop()
    onVisibleChanged: focusTop()

    Component.onCompleted: {
        const pages = navigator.pages(stackIndex)
        for (let i = 0; i < pages.length; ++i)
            pushPage(pages[i])
    }

    Connections {
        target: stack.navigator
        function onPagePushed(index, page) {
            if (index === stack.stackIndex)
                stack.pushPage(page)
        }
        function onPagesPopped(index, depth) {
            if (index !== stack.stackIndex)
                return
            if (depth === 0)
                stack.clear(StackView.Immediate)
            else
                stack.pop(stack.get(depth - 1), StackView.Immediate)
        }
    }
}
