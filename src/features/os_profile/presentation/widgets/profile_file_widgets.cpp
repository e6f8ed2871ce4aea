#include "features/os_profile/presentation/widgets/profile_file_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

ThemedTextButton* profileFileActionButton(const QString& text, const QString& icon, int width, int height,
                                          QWidget* parent) {
    ButtonThemedTextOptions options;
    options.width = width;
    options.height = height;
    options.fontSize = 15;
    options.leadingIcon = icon;
    options.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    options.isBackgroundTransparent = true;
    return ButtonFactory::createThemedTextButton({}, text, options, parent);
}

void paintProfileDialogFrame(QWidget* panel) {
    QPainter p(panel);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ThemeProvider::of(panel) ? ThemeProvider::of(panel)->currentTheme().accentColor
                                                   : KitColors::accentOrange;
    QPainterPath box;
    box.addRoundedRect(QRectF(panel->rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.fillPath(box, Qt::white);
    p.setPen(QPen(accent, 2));
    p.drawPath(box);
}

QLabel* profileDialogLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kProfileDialogInk.name()));
    return label;
}

QHBoxLayout* profileDialogTitleRow(const QString& title, const QString& objectPrefix,
                                   std::function<void()> onClose, QWidget* panel,
                                   ActionButton** closeButton) {
    auto* row = new QHBoxLayout;
    QLabel* label = profileDialogLabel(title, 20, true, panel);
    label->setObjectName(objectPrefix + QStringLiteral("Title"));
    row->addWidget(label, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto* close = ButtonFactory::createIconActionButton(QStringLiteral("close"), std::move(onClose),
                                                        {.height = 36,
                                                         .iconColor = kProfileDialogInk,
                                                         .iconSize = 24,
                                                         .isBackgroundTransparent = true,
                                                         .width = 36},
                                                        panel);
    close->setObjectName(objectPrefix + QStringLiteral("CloseButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(close, 0, Qt::AlignRight | Qt::AlignTop);
    if (closeButton) *closeButton = close;
    return row;
}

}  // namespace zv
