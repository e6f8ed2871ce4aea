#pragma once

#include <memory>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QWidget>

#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme_provider.h"
#include "support/test_support.h"

namespace zv::test {

// A shown window whose widgets take the theme of their own provider.
struct ThemedHost {
    explicit ThemedHost(const ThemeColors& theme = PredefinedThemes::oceanBlue()) {
        provider = std::make_unique<ThemeProvider>();
        zv::test::await(provider->changeTheme(theme));
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        ThemeProvider::attach(window.get(), provider.get());
    }
    // Puts w into the window at pos and shows everything.
    template <class W>
    W* add(W* w, QPoint pos = {10, 10}) {
        w->setParent(window.get());
        w->move(pos);
        w->show();
        window->show();
        return w;
    }
    std::unique_ptr<ThemeProvider> provider;
    std::unique_ptr<QWidget> window;
};

inline void hover(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
}

inline void unhover(QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace zv::test
