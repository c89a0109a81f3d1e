#include "app/library/speech_pop_button.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "app/pieces/speech_language_menu.h"

namespace tarnix {

namespace {

// Up and down chevrons, as a pop-up button shows them.
QIcon chevrons(const QColor& colour) {
    QPixmap picture(QSize(10, 14) * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(2, 5.5);
    path.lineTo(5, 2.5);
    path.lineTo(8, 5.5);
    path.moveTo(2, 8.5);
    path.lineTo(5, 11.5);
    path.lineTo(8, 8.5);
    painter.drawPath(path);
    return QIcon(picture);
}

} // namespace

SpeechPopButton::SpeechPopButton(const QString& title, std::shared_ptr<SpeechLanguageMenu> menu, QWidget* parent)
    : QPushButton(title, parent), languages(std::move(menu)) {
    setIcon(chevrons(palette().color(QPalette::ButtonText)));
    setIconSize(QSize(10, 14));
    // The icon goes after the title.
    setLayoutDirection(Qt::RightToLeft);
    setAccessibleName("Speech language: " + title);
    connect(this, &QPushButton::clicked, this, &SpeechPopButton::pop);
}

void SpeechPopButton::pop() {
    auto* menu = new QMenu("Speech Language", this);
    menu->setLayoutDirection(Qt::LeftToRight);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    shown = menu;
    // Filled with what is known as it opens, and again when the setting's
    // fresh read arrives.
    languages->attach(*menu);
    menu->popup(mapToGlobal(QPoint(0, height() + 4)));
}

} // namespace tarnix
