#pragma once

#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/styles/design.h"

#include <QLabel>
#include <QWidget>

#include <memory>

namespace talvano {

// Holds a pane's place on the home screen until its screen is provided: a quiet field
// with the pane's name, in the window's language.
class NeutralPane : public QWidget {
public:
    NeutralPane(HomePane pane, std::shared_ptr<const TalvanoLocalizations> texts, Design design,
                QWidget* parent = nullptr);

    HomePane pane() const { return _pane; }
    QString text() const { return _name.text(); }
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    HomePane _pane;
    QColor _line;
    std::shared_ptr<const TalvanoLocalizations> _texts;
    QLabel _name;
};

} // namespace talvano
