#pragma once

#include <QUuid>
#include <QWidget>
#include <optional>

class QLabel;

namespace tarnix {

// The microphone's level as a bar over its track, smoothed so that it eases
// rather than jumps: each report moves the drawn level 40 % of the way.
class LevelMeter final : public QWidget {
public:
    explicit LevelMeter(QWidget* parent = nullptr);

    float level = 0;
    float smoothed = 0;

    void report(float value);
    // The drawn share of the full width, 0 to 1.
    double fill() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The overlay of a voice note being dictated: the meter, the words heard
// and a line of guidance. It never takes the mouse. After a note is
// finished it hides itself 1.2 s later, unless a newer note took it over
// meanwhile.
class VoiceHUD final : public QWidget {
public:
    explicit VoiceHUD(QWidget* parent = nullptr);

    QLabel* const transcript;
    QLabel* const hint;
    LevelMeter* const meter;
    std::optional<QUuid> pendingHide;

    void showListening();
    void update(const QString& text, bool isFinal, float level);
    void finish(const QString& text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarnix
