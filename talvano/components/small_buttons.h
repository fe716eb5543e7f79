#pragma once

#include "talvano/icons/x16x16.h"
#include "talvano/l10n/talvano_localizations.h"

#include <QColor>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

namespace talvano {

// A raised button showing "X" with 16 of space around it.
class AppButton : public QPushButton {
    Q_OBJECT
public:
    explicit AppButton(std::function<void()> action, QWidget* parent = nullptr);
};

// A raised button with the reload picture (in the on-primary colour) and "Reload".
class ReloadButton : public QPushButton {
    Q_OBJECT
public:
    ReloadButton(std::function<void()> action, const icons::x16x16& icons, const TalvanoLocalizations& texts,
                 QColor primary, QWidget* parent = nullptr);
};

// Copies its text, exactly as given, to the clipboard as plain text; the icon shrinks
// toward half its size on a press and grows back. Shows no message.
class CopyIcon : public QToolButton {
    Q_OBJECT
public:
    static constexpr int iconHeight = 18;

    explicit CopyIcon(QString text, QWidget* parent = nullptr);

    const QString& text() const { return _text; }
    qreal pressScale() const { return _scale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    QVariantAnimation* _press;
    qreal _scale = 1.0;
};

// A centred message under its icon (attention for errors, info otherwise).
class StaticTextMessage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { error, info };

    StaticTextMessage(Kind kind, const QString& text, const icons::x16x16& icons, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    SvgGenImage picture() const { return _picture; }
    QString text() const;

private:
    Kind _kind;
    SvgGenImage _picture;
    QLabel* _label;
};

} // namespace talvano
