/*
 * Binds stored settings to input rows: a checkbox, a dropdown, a number field and a folder field.
 * A user action goes out through the row's callback or a Settings setter, and the subscription to
 * the key then runs refresh(), which shows what is stored. The number row has no subscription: it
 * reads its value once and compares it with the store when the focus leaves. Checkbox and dropdown
 * are refreshed under a signal blocker, so showing a value stays silent.
 */
#include "talvano/pages/settings/setting_rows.h"

#include "talvano/l10n/talvano_localizations.h"
#include "talvano/pages/settings/settings_services.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvano {

namespace {

// The visitor names its return type on purpose: with a deduced type it would return a copy, and
// the outer reference would point to a temporary.
const QString& keyName(const AnySettingKey& key) {
    return std::visit([](const auto* k) -> const QString& { return k->name; }, key);
}

// get() returns the type of the key, but a visitor must give one type for all alternatives;
// QVariant is that type and can be compared with the items' values.
QVariant currentValue(const Settings& settings, const AnySettingKey& key) {
    return std::visit([&settings](const auto* k) { return QVariant::fromValue(settings.get(*k)); }, key);
}

} // namespace

// An integer 30 gives "30" and a true flag gives "true"; a value of another kind counts as absent.
// Unlike Settings::get(), which falls back to the default, this lets a caller tell an unset key
// from a set one.
std::optional<QString> storedText(const Settings& settings, const QString& key) {
    const platform::StoreValue value = settings.box().get(key);
    switch (value.kind()) {
    case platform::StoreValue::Kind::integer:
        return QString::number(value.toInteger());
    case platform::StoreValue::Kind::text:
        return value.toText();
    case platform::StoreValue::Kind::flag:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

// The key is kept by reference, so it must outlive the row.
BooleanSetting::BooleanSetting(platform::ProviderContainer& container, const SettingKey<bool>& key,
                               const QString& label, std::function<void(bool)> write, QWidget* parent)
    : QWidget(parent), _settings(container.read(settingsProvider)), _key(key), _box(new QCheckBox(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _box->setObjectName(QStringLiteral("booleanSetting_") + key.name);
    _box->setText(label);
    _box->setCursor(Qt::PointingHandCursor);
    row->addWidget(_box, 1);
    refresh();
    // clicked is not emitted by setChecked(), so refresh() cannot write back the value it has just
    // read.
    connect(_box, &QCheckBox::clicked, this, [write = std::move(write)](bool checked) {
        if (write) {
            write(checked);
        }
    });
    _changes = _settings->observe(key, [this] { refresh(); });
}

void BooleanSetting::refresh() {
    // setChecked() emits toggled when the state changes; blocked, a store update is not taken for
    // a tick by whoever is connected to the box.
    const QSignalBlocker quiet(_box);
    _box->setChecked(_settings->get(_key));
}

DropdownSetting::DropdownSetting(platform::ProviderContainer& container, AnySettingKey key,
                                 const QString& label, std::vector<Item> items,
                                 std::function<void(const QVariant&)> write, QWidget* parent)
    : QWidget(parent), _settings(container.read(settingsProvider)), _key(key), _items(std::move(items)),
      _label(new QLabel(label, this)), _combo(new QComboBox(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _label->setObjectName(QStringLiteral("dropdownLabel"));
    _combo->setObjectName(QStringLiteral("dropdownSetting_") + keyName(key));
    // The combo is filled in the order of _items, so a combo index is also an index into _items;
    // the write handler and refresh() rely on this.
    for (const Item& item : _items) {
        _combo->addItem(item.text, item.value);
    }
    column->addWidget(_label);
    column->addWidget(_combo);
    refresh();
    // Only the user's choice writes; showing the stored value does not.
    connect(_combo, &QComboBox::activated, this, [this, write = std::move(write)](int index) {
        // An empty `write` is skipped, since calling an empty std::function throws.
        if (index >= 0 && index < static_cast<int>(_items.size()) && write) {
            write(_items[static_cast<std::size_t>(index)].value);
        }
    });
    _changes = _settings->getListenable({keyName(key)}, [this] { refresh(); });
}

// The first match wins. With item values 10, 20 and 30 a stored 20 selects index 1, while a stored
// 25 leaves -1, which clears the combo's selection.
void DropdownSetting::refresh() {
    const QVariant stored = currentValue(*_settings, _key);
    int selected = -1;
    for (std::size_t i = 0; i < _items.size(); ++i) {
        if (_items[i].value == stored) {
            selected = static_cast<int>(i);
            break;
        }
    }
    const QSignalBlocker quiet(_combo);
    _combo->setCurrentIndex(selected);
}

TextSetting::TextSetting(platform::ProviderContainer& container, const QString& label, const QString& caption,
                         int maxLength, const SettingKey<int>& key, std::function<void(const QString&)> save,
                         QWidget* parent)
    : QWidget(parent), _settings(container.read(settingsProvider)), _key(key), _save(std::move(save)),
      _field(new QLineEdit(this)), _error(new QLabel(this)) {
    _emptyMessage = container.read(localizationsProvider)->emptyError(QString());
    // The stored number is copied once; later writes of the key do not reach the field, so they
    // cannot replace a number being typed.
    _value = QString::number(_settings->get(key));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(15);
    auto* name = new QLabel(label, this);
    name->setObjectName(QStringLiteral("textSettingLabel"));
    // One width for every number row, so their fields line up (never past 300).
    name->setFixedWidth(150);
    name->setWordWrap(true);
    row->addWidget(name);
    _field->setObjectName(QStringLiteral("textSetting_") + key.name);
    _field->setPlaceholderText(caption);
    _field->setToolTip(caption);
    _field->setMaxLength(maxLength);
    // The pattern also accepts an empty text, so emptiness and numbers too large for an int are
    // left to validate().
    _field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _field));
    _field->setText(_value);
    row->addWidget(_field, 1);
    auto* unit = new QLabel(caption, this);
    unit->setObjectName(QStringLiteral("textSettingCaption"));
    row->addWidget(unit);
    column->addLayout(row);
    _error->setObjectName(QStringLiteral("textSettingError"));
    _error->setStyleSheet(QStringLiteral("color: #F86167;"));
    _error->setWordWrap(true);
    _error->hide();
    column->addWidget(_error);
    // setText() does not emit textEdited, so the initial value is not validated here and a new row
    // shows no error.
    connect(_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        _value = text;
        validate();
    });
    _field->installEventFilter(this);
}

// The field is deleted later, by the QWidget base. With the filter removed, a focus event during
// that teardown no longer comes to this object.
TextSetting::~TextSetting() {
    _field->removeEventFilter(this);
}

// isVisible() is false until the window is shown, even for a label that was switched on.
// isHidden() tells what was asked for, so the error can be read before the row is on screen.
QString TextSetting::errorText() const {
    return _error->isVisible() || !_error->isHidden() ? _error->text() : QString();
}

// Judges _value and not the field, so the edit handler has to store the text first. toInt() fails
// outside the range of int: 2147483647 passes, 2147483648 shows the same message as an empty text.
bool TextSetting::validate() {
    bool ok = false;
    const int number = _value.toInt(&ok);
    const bool valid = !_value.isEmpty() && ok && number >= 0;
    _error->setText(valid ? QString() : _emptyMessage);
    _error->setVisible(!valid);
    return valid;
}

bool TextSetting::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field && event->type() == QEvent::FocusOut) {
        checkIfSaveNeeded();
    }
    // The base returns false, so the field still handles its own FocusOut.
    return QWidget::eventFilter(watched, event);
}

void TextSetting::checkIfSaveNeeded() {
    // Qt also sends FocusOut when a popup such as the context menu opens, while the field stays
    // the focus widget; the entry is not finished then.
    if (_field->hasFocus()) {
        return;
    }
    const bool valid = validate();
    const std::optional<QString> stored = storedText(*_settings, _key.name);
    // Texts are compared, not numbers. An absent key is an empty optional, which is unequal to
    // every QString, so the default gets saved.
    if (valid && stored != _value && _save) {
        _save(_value);
    }
}

RecordsPathChooser::RecordsPathChooser(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _settings(container.read(settingsProvider)),
      _field(new QLineEdit(this)), _choose(new QToolButton(this)) {
    const auto texts = container.read(localizationsProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* label = new QLabel(texts->appSettingsRecordsPath(), this);
    column->addWidget(label);
    auto* row = new QHBoxLayout;
    _field->setObjectName(QStringLiteral("recordsPath"));
    _field->setReadOnly(true);
    row->addWidget(_field, 1);
    _choose->setObjectName(QStringLiteral("recordsPathChoose"));
    _choose->setIcon(installedIcons(container)->x16().folderChoose().icon(std::nullopt, QSize(16, 16)));
    _choose->setCursor(Qt::PointingHandCursor);
    _choose->setAutoRaise(true);
    row->addWidget(_choose);
    column->addLayout(row);
    refresh();
    connect(_choose, &QToolButton::clicked, this, [this] {
        // The button stays enabled while a folder is being chosen; this flag is what stops a
        // second picker.
        if (_choosing) {
            return;
        }
        // Set before the timer starts, so a second click in the same turn is already refused. The
        // row is the timer's context: if it is deleted first, no picker opens.
        _choosing = true;
        _field->setEnabled(false);
        // After this frame, once per tap.
        QTimer::singleShot(0, this, [this] { chooseFolder(); });
    });
    _changes = _settings->observe(setting::recordsPath, [this] { refresh(); });
}

void RecordsPathChooser::refresh() {
    _field->setText(_settings->recordsPath());
}

void RecordsPathChooser::chooseFolder() {
    const DesktopServices desktop = _container.read(desktopServicesProvider);
    const QString title =
        _container.read(localizationsProvider)->commonSettingsPleaseChooseDirectoryForRecords();
    // The picker may answer after the row is gone, so the callback shares the flag that the
    // destructor sets to false and tests it before touching members. It holds Settings as well: a
    // folder chosen that late is still stored while the settings are alive.
    auto alive = _alive;
    auto settings = _settings;
    auto done = [this, alive, settings](std::optional<QString> folder) {
        if (folder && settings->alive()) {
            settings->setRecordsPath(*folder);
        }
        if (*alive) {
            _choosing = false;
            _field->setEnabled(true);
        }
    };
    // Without a picker the same callback runs as for a cancelled choice, which unlocks the row. A
    // picker must call it in the end too, or _choosing stays set.
    if (!desktop.chooseFolder) {
        done(std::nullopt);
        return;
    }
    desktop.chooseFolder(this, title, std::move(done));
}

} // namespace talvano
