#pragma once

#include <QLineEdit>

#include <cstdint>
#include <optional>
#include <variant>

namespace brenlo_app {

/// A free number field for a count or size of 0 and up that shows and reads
/// numbers in the user's current locale (QLocale(): "12,5" where the comma is
/// the decimal mark), the one place where the application's numbers follow
/// the locale; it shows them without group separators ("2000"), as every
/// other figure. Every text that reads as a number from 0 up is handed on
/// while the user types; text that does not (an empty field, "-100", "abc")
/// is outlined in red and left alone until the field loses the focus, when it
/// shows the value again.
class NumberField : public QLineEdit {
    Q_OBJECT

public:
    enum class Kind { integer, decimal };

    NumberField(Kind kind, const QString& placeholder, int width, QWidget* parent = nullptr);

    /// Shows a value, unless the text already reads as it: the user's own
    /// typing ("100.0", "0100") stays as typed.
    void showInteger(std::int64_t value);
    void showDecimal(double value);

    /// False while the user's text reads as no number: the value handed on
    /// last still stands.
    bool holdsNumber() const { return holdsNumber_; }

signals:
    void integerEdited(std::int64_t value);
    void decimalEdited(double value);
    void holdsNumberChanged(bool holds);

private:
    using Value = std::variant<std::int64_t, double>;
    /// The number the text reads as, in the field's kind; finite only.
    std::optional<Value> parsed(const QString& text) const;
    QString textOf(const Value& value) const;
    void show(const Value& value);
    void setHoldsNumber(bool holds);

    Kind kind_;
    Value shown_;
    bool holdsNumber_ = true;
};

} // namespace brenlo_app
