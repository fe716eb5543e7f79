#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "talvano/state/settings_keys.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace talvano {

class Settings;

// A checkbox bound to one key: it shows the stored value (the key's default while absent)
// and follows every write of the key; a tick hands the new value to `write`.
class BooleanSetting : public QWidget {
public:
    BooleanSetting(platform::ProviderContainer& container, const SettingKey<bool>& key, const QString& label,
                   std::function<void(bool)> write, QWidget* parent = nullptr);

    QCheckBox* checkBox() const { return _box; }

private:
    void refresh();

    std::shared_ptr<Settings> _settings;
    const SettingKey<bool>& _key;
    QCheckBox* _box;
    platform::Subscription _changes;
};

// A labelled dropdown bound to one key. A stored value that matches no item shows no
// selection, and nothing is written until the user picks an item.
class DropdownSetting : public QWidget {
public:
    struct Item {
        QString text;
        QVariant value;
    };

    DropdownSetting(platform::ProviderContainer& container, AnySettingKey key, const QString& label,
                    std::vector<Item> items, std::function<void(const QVariant&)> write,
                    QWidget* parent = nullptr);

    QComboBox* comboBox() const { return _combo; }
    QLabel* label() const { return _label; }

private:
    void refresh();

    std::shared_ptr<Settings> _settings;
    AnySettingKey _key;
    std::vector<Item> _items;
    QLabel* _label;
    QComboBox* _combo;
    platform::Subscription _changes;
};

// A labelled number field bound to one integer key: digits only, at most `maxLength` of
// them. An empty field shows the row's error and saves nothing; the typed number is saved
// through `save` when the field loses the focus and differs from what is stored (a key that
// is absent is saved the first time, even with the shown default untouched).
class TextSetting : public QWidget {
public:
    TextSetting(platform::ProviderContainer& container, const QString& label, const QString& caption,
                int maxLength, const SettingKey<int>& key, std::function<void(const QString&)> save,
                QWidget* parent = nullptr);
    ~TextSetting() override;

    QLineEdit* field() const { return _field; }
    // The validation message under the field; empty while the text is valid.
    QString errorText() const;
    const QString& value() const { return _value; }

    // The focus-loss check: validates and saves when needed.
    void checkIfSaveNeeded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool validate();

    std::shared_ptr<Settings> _settings;
    const SettingKey<int>& _key;
    std::function<void(const QString&)> _save;
    QString _value;
    QLineEdit* _field;
    QLabel* _error;
    QString _emptyMessage;
};

// The records folder: a read-only field that follows "recordsPath" and a button that opens
// the folder picker; a chosen folder is stored, a cancelled picker changes nothing.
class RecordsPathChooser : public QWidget {
public:
    explicit RecordsPathChooser(platform::ProviderContainer& container, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    QToolButton* chooseButton() const { return _choose; }
    bool choosing() const { return _choosing; }

private:
    void refresh();
    void chooseFolder();

    platform::ProviderContainer& _container;
    std::shared_ptr<Settings> _settings;
    QLineEdit* _field;
    QToolButton* _choose;
    bool _choosing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    platform::Subscription _changes;

public:
    ~RecordsPathChooser() override { *_alive = false; }
};

// The stored value of a key as text, or none while the key is absent.
std::optional<QString> storedText(const Settings& settings, const QString& key);

} // namespace talvano
