/*
 * Lays out one control row: a label, a body that matches the alternative held in the
 * configuration's kind, and a note line below. ControlWidgetBuilder picks the body class, and
 * PropertyControl owns the row and swaps the body when needed. Configurations travel down through
 * setConfig into the body's update, which either applies them in place or returns false to ask for
 * a new body. Values travel up through the callbacks handed over at construction, and notices
 * through the entryNotice signal to showNote. A body must be adopted before applyRow runs, because
 * the row's stretch depends on the body's size policy.
 */
#include "features/property_controls/presentation/widgets/property_control.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "features/property_controls/presentation/providers/time_unit_notifier.h"
#include "features/property_controls/presentation/theme/control_mode_theme.h"
#include "features/property_controls/presentation/widgets/adjustable_value_display.h"
#include "features/property_controls/presentation/widgets/property_slider.h"
#include "features/property_controls/presentation/widgets/property_value_display.h"
#include "features/property_controls/presentation/widgets/toggle_button.h"
#include "features/property_controls/presentation/widgets/unit_control.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

// The stretch at index 0 takes up the spare width and pushes what is added later to the end.
// PropertyControl counts on that index: in its row 0 is the stretch, 1 the label and 2 the body.
QHBoxLayout* endAlignedRow(QWidget* owner) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    return row;
}

QLabel* styledText(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
    return label;
}

// Slider and entry box report through the same callback and do not talk to each other; they come
// back into step when update hands both their part of a new configuration.
class SliderBody final : public ControlBody {
public:
    SliderBody(const SliderPropertyConfig& c, const PropertyValueCallback& onValue)
        : slider_(new PropertySlider(c.slider, onValue, c.showRangeLabels, this)),
          box_(new PropertyValueDisplay(c.valueDisplay, onValue, this)) {
        auto* row = endAlignedRow(this);
        row->addWidget(slider_);
        row->addWidget(box_);
        connect(box_, &PropertyValueDisplay::entryNotice, this, &ControlBody::entryNotice);
    }
    bool update(const PropertyControlKind& kind) override {
        const auto* c = std::get_if<SliderPropertyConfig>(&kind);
        // Another kind is turned down before either widget is touched, so the old body stays whole
        // until it is replaced.
        if (!c) return false;
        slider_->setConfig(c->slider, c->showRangeLabels);
        box_->setConfig(c->valueDisplay);
        return true;
    }

private:
    PropertySlider* slider_;
    PropertyValueDisplay* box_;
};

// Two entry boxes around a two-ended slider. The boxes deal in single values, so each gets an
// adapter that adds its property id; the slider takes the range callback directly.
class RangeSliderBody final : public ControlBody {
public:
    // onRange may be empty: the adapters test it on each call, and the slider is given a callback
    // that does nothing in its place.
    RangeSliderBody(const RangeSliderPropertyConfig& c, const PropertyRangeCallback& onRange)
        : minBox_(new PropertyValueDisplay(
              c.minValueDisplay, CallbackAdapter::adaptToRangeCallback(c.rangeSlider.minPropertyId, onRange),
              this)),
          slider_(new PropertyRangeSlider(c.rangeSlider,
                                          onRange ? onRange : CallbackAdapter::noOpRangeCallback(), this)),
          maxBox_(new PropertyValueDisplay(
              c.maxValueDisplay, CallbackAdapter::adaptToRangeCallback(c.rangeSlider.maxPropertyId, onRange),
              this)) {
        // Both boxes are of one class, so their object names tell them apart.
        minBox_->setObjectName(QStringLiteral("minValueDisplay"));
        maxBox_->setObjectName(QStringLiteral("maxValueDisplay"));
        auto* row = endAlignedRow(this);
        row->addWidget(minBox_);
        row->addWidget(slider_);
        row->addWidget(maxBox_);
        connect(minBox_, &PropertyValueDisplay::entryNotice, this, &ControlBody::entryNotice);
        connect(maxBox_, &PropertyValueDisplay::entryNotice, this, &ControlBody::entryNotice);
    }
    bool update(const PropertyControlKind& kind) override {
        const auto* c = std::get_if<RangeSliderPropertyConfig>(&kind);
        if (!c) return false;
        // The boxes report through the ids they were built with.
        if (c->rangeSlider.minPropertyId != slider_->config().minPropertyId ||
            c->rangeSlider.maxPropertyId != slider_->config().maxPropertyId) {
            return false;
        }
        // Reached only when kind and ids both match, so the three widgets change together or not
        // at all.
        minBox_->setConfig(c->minValueDisplay);
        slider_->setConfig(c->rangeSlider);
        maxBox_->setConfig(c->maxValueDisplay);
        return true;
    }

private:
    PropertyValueDisplay* minBox_;
    PropertyRangeSlider* slider_;
    PropertyValueDisplay* maxBox_;
};

// Turns the switch's on and off into the two property values of the configuration.
class SwitchBody final : public ControlBody {
public:
    SwitchBody(const SwitchPropertyConfig& c, const PropertyValueCallback& onValue) : config_(c) {
        switch_ = new SwitchButton(
            c.switchConfig,
            [this, onValue](bool on) {
                // The values are read from config_ at the moment of the click, so update can
                // change them without a new callback. If enabledValue is 5, switching on reports
                // 5.
                if (onValue) onValue(on ? config_.enabledValue : config_.disabledValue);
            },
            QStringLiteral("Disable"), QStringLiteral("Enable"), this);
        endAlignedRow(this)->addWidget(switch_);
    }
    bool update(const PropertyControlKind& kind) override {
        const auto* c = std::get_if<SwitchPropertyConfig>(&kind);
        if (!c) return false;
        // Stored before the switch is updated, so that a callback during setConfig would already
        // use the new values.
        config_ = *c;
        switch_->setConfig(c->switchConfig);
        return true;
    }

private:
    SwitchPropertyConfig config_;
    SwitchButton* switch_;
};

// Turns the index of the chosen button into the property value at the same place in
// config_.values.
class ToggleBody final : public ControlBody {
public:
    ToggleBody(const TogglePropertyConfig& c, const PropertyValueCallback& onValue) : config_(c) {
        toggle_ = new ToggleButton(
            c.toggle,
            [this, onValue](int index) {
                // With values 0, 2 and 4, index 1 reports 2, while -1 or 3 reports nothing. The
                // bounds are those of the current list, which update may have made shorter.
                if (index >= 0 && index < config_.values.size() && onValue) onValue(config_.values[index]);
            },
            this);
        endAlignedRow(this)->addWidget(toggle_);
    }
    bool update(const PropertyControlKind& kind) override {
        const auto* c = std::get_if<TogglePropertyConfig>(&kind);
        if (!c) return false;
        config_ = *c;
        toggle_->setConfig(c->toggle);
        return true;
    }

private:
    TogglePropertyConfig config_;
    ToggleButton* toggle_;
};

// Used both when building and when updating, so that the dropdown keeps the same override after a
// new configuration.
DropdownConfig widened(const DropdownConfig& c) { return c.copyWith(std::nullopt, 160); }

// Reports the chosen index itself; there is no table of values as in ToggleBody.
class DropdownBody final : public ControlBody {
public:
    DropdownBody(const DropdownPropertyConfig& c, const PropertyValueCallback& onValue)
        : dropdown_(new ThemedDropdown(
              widened(c.dropdown),
              [onValue](int index) {
                  if (onValue) onValue(index);
              },
              this)) {
        auto* row = endAlignedRow(this);
        row->addSpacing(25);
        row->addWidget(dropdown_);
    }
    bool update(const PropertyControlKind& kind) override {
        const auto* c = std::get_if<DropdownPropertyConfig>(&kind);
        if (!c) return false;
        dropdown_->setConfig(widened(c->dropdown));
        return true;
    }

private:
    ThemedDropdown* dropdown_;
};

// An exposure editor beside a unit chooser. The chooser is tied to the unit key it was built with,
// and only the editor sends values through onValue.
class UnitAdjustBody final : public ControlBody {
public:
    UnitAdjustBody(ProviderContainer& container, const UnitAdjustPropertyConfig& c,
                   PropertyValueCallback onValue, const ControlTimerFactory& timerFactory)
        : unitKey_(c.unitKey),
          editor_(new AdjustableValueDisplay(c.adjust, std::move(onValue), timerFactory, {}, this)),
          unit_(new UnitControl(container, c.unitKey, 80, !c.adjust.isEnabled, this)) {
        auto* row = endAlignedRow(this);
        // With no general spacing, the gaps are just the 25 before the editor and the 15 before
        // the chooser.
        row->setSpacing(0);
        row->addSpacing(25);
        row->addWidget(editor_);
        row->addSpacing(15);
        row->addWidget(unit_);
        connect(editor_, &AdjustableValueDisplay::entryNotice, this, &ControlBody::entryNotice);
    }
    bool update(const PropertyControlKind& kind) override {
        const auto* c = std::get_if<UnitAdjustPropertyConfig>(&kind);
        // A changed unit key is treated like another kind, since neither widget is given a new key
        // here; the row then builds a new body.
        if (!c || c->unitKey != unitKey_) return false;
        editor_->setConfig(c->adjust);
        // The chooser is locked and released together with the editor.
        unit_->setDisabledChooser(!c->adjust.isEnabled);
        return true;
    }

private:
    QString unitKey_;
    AdjustableValueDisplay* editor_;
    UnitControl* unit_;
};

// Live exposure and gain as read-outs, with a unit chooser that is always built enabled. It takes
// no value callback.
class RealtimeBody final : public ControlBody {
public:
    // The Expanding policy set here is what PropertyControl::applyBodyStretch tests to give this
    // body the whole line.
    RealtimeBody(ProviderContainer& container, const RealtimePropertyConfig& c)
        : unitKey_(c.unitKey),
          unit_(new UnitControl(container, c.unitKey, 80, false, this)),
          exposure_(new UnitValueDisplay(c.exposureValue, c.unit, c.errorMessage, this)),
          gain_(new SimpleValueDisplay(c.gainValue, c.errorMessage, this)) {
        // The live row fills its line: the chooser at the start, the read-out at the end.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addSpacing(15);
        row->addWidget(unit_);
        // Takes the spare width between the chooser and the read-outs.
        row->addStretch(1);
        const TextStyle& style = ControlModeTheme::realtimeValueStyle();
        row->addWidget(styledText(QStringLiteral("Duration: "), style, this));
        row->addWidget(exposure_);
        row->addWidget(styledText(QStringLiteral("/"), style, this));
        row->addWidget(styledText(QStringLiteral("Gain: "), style, this));
        row->addWidget(gain_);
    }
    bool update(const PropertyControlKind& kind) override {
        const auto* c = std::get_if<RealtimePropertyConfig>(&kind);
        if (!c || c->unitKey != unitKey_) return false;
        // The error message goes to both read-outs, here as in the constructor.
        exposure_->setContent(c->exposureValue, c->unit, c->errorMessage);
        gain_->setContent(c->gainValue, c->errorMessage);
        return true;
    }

private:
    QString unitKey_;
    UnitControl* unit_;
    UnitValueDisplay* exposure_;
    SimpleValueDisplay* gain_;
};

}  // namespace

PropertyValueCallback CallbackAdapter::adaptToRangeCallback(PropertyIdentifier id,
                                                            PropertyRangeCallback onRange) {
    // The id is fixed when the adapter is made: a box that reports 7 leads to onRange(id, 7). A
    // change of id therefore needs a new adapter, and so a new body.
    return [id, onRange = std::move(onRange)](int value) {
        if (onRange) onRange(id, value);
    };
}

PropertyRangeCallback CallbackAdapter::noOpRangeCallback() {
    return [](PropertyIdentifier, int) {};
}

// Returns a body without a parent; the caller has to take it over, as adoptBody does.
ControlBody* ControlWidgetBuilder::build(ProviderContainer& container, const PropertyControlKind& kind,
                                         PropertyValueCallback onValue, PropertyRangeCallback onRange,
                                         ControlTimerFactory timerFactory) {
    // The return type is spelled out because each branch makes a different class, while std::visit
    // needs one common result type.
    return std::visit(
        [&](const auto& c) -> ControlBody* {
            using K = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<K, SliderPropertyConfig>) {
                return new SliderBody(c, onValue);
            } else if constexpr (std::is_same_v<K, RangeSliderPropertyConfig>) {
                return new RangeSliderBody(c, onRange);
            } else if constexpr (std::is_same_v<K, SwitchPropertyConfig>) {
                return new SwitchBody(c, onValue);
            } else if constexpr (std::is_same_v<K, TogglePropertyConfig>) {
                return new ToggleBody(c, onValue);
            } else if constexpr (std::is_same_v<K, DropdownPropertyConfig>) {
                return new DropdownBody(c, onValue);
            } else if constexpr (std::is_same_v<K, UnitAdjustPropertyConfig>) {
                return new UnitAdjustBody(container, c, onValue, timerFactory);
            } else {
                // Takes whatever the tests above leave over. An alternative added to the variant
                // needs its own branch before this one.
                return new RealtimeBody(container, c);
            }
        },
        kind);
}

// The container is kept by reference and used again whenever a body is rebuilt, so it must outlive
// the row.
PropertyControl::PropertyControl(ProviderContainer& container, PropertyControlConfig config,
                                 PropertyValueCallback onValue, PropertyRangeCallback onRange,
                                 ControlTimerFactory timerFactory, QWidget* parent)
    : QWidget(parent),
      container_(container),
      config_(std::move(config)),
      onValue_(std::move(onValue)),
      onRange_(std::move(onRange)),
      timerFactory_(std::move(timerFactory)),
      label_(new QLabel(this)) {
    setObjectName(QStringLiteral("propertyControl"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Label and body sit in a widget of their own, so that the note can run below both across the
    // full width.
    auto* rowHost = new QWidget(this);
    column->addWidget(rowHost);
    label_->setObjectName(QStringLiteral("propertyLabel"));
    // Names are shown literally, even if they contain something that looks like markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row_ = endAlignedRow(rowHost);
    row_->addWidget(label_);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("valueNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    note_->setWordWrap(true);
    note_->hide();
    column->addWidget(note_);
    // Created before the body is adopted, since showNote, which the body's signal calls, uses it.
    noteTimer_ = timerFactory_();
    adoptBody(ControlWidgetBuilder::build(container_, config_.kind, onValue_, onRange_, timerFactory_));
    row_->addWidget(body_);
    applyRow();
}

// Gives the new body an owner at once and connects its notices. It only overwrites body_: the
// caller must keep the old pointer and delete that widget itself. Adding the body to the row later
// moves it under the row's host.
void PropertyControl::adoptBody(ControlBody* body) {
    body_ = body;
    body_->setParent(this);
    connect(body_, &ControlBody::entryNotice, this, &PropertyControl::showNote);
}

void PropertyControl::showNote(const QString& text, bool refused) {
    if (text.isEmpty()) {
        // Stopped along with hiding, so that no old timeout is left to run.
        noteTimer_->stop();
        note_->hide();
        return;
    }
    // Refused entries in the error red, clamped ones in the accent: both read on the panel.
    const QColor color = refused ? QColor(0xFF, 0x6E, 0x62) : ControlModeTheme::accent;
    QFont font = ControlModeTheme::contentStyle().font();
    font.setPixelSize(12);
    note_->setFont(font);
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    note_->setText(text);
    note_->setToolTip(text);
    note_->show();
    // Hides the note after kNoteMs, 6 seconds. The label is a child widget and so is deleted after
    // the timer member.
    noteTimer_->start(kNoteMs, false, [note = note_] { note->hide(); });
}

// Gives the spare width to one side only: 0 for the leading stretch and 1 for the body if it
// expands, otherwise 1 and 0. The stretch belongs to the position, not to the widget, so it must
// be set again after a body is swapped.
void PropertyControl::applyBodyStretch() {
    const bool fills = body_->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
    row_->setStretch(0, fills ? 0 : 1);
    row_->setStretch(2, fills ? 1 : 0);
}

// Offers the configuration to the present body first, which keeps a text being typed. Only when
// update returns false is a new body built and put in the old one's place, so that it stays at
// index 2.
void PropertyControl::setConfig(PropertyControlConfig config) {
    config_ = std::move(config);
    if (!body_->update(config_.kind)) {
        ControlBody* previous = body_;
        adoptBody(ControlWidgetBuilder::build(container_, config_.kind, onValue_, onRange_, timerFactory_));
        // The layout hands back the old body's item; it is ours to delete.
        delete row_->replaceWidget(previous, body_);
        // replaceWidget takes the old body out of the layout only; the widget itself remains a
        // child until deleted. Its signal connections go with it.
        delete previous;
        // A child added after its parent became visible starts hidden.
        body_->show();
    }
    applyRow();
}

// Brings everything outside the body in line with config_. Runs after construction and after each
// setConfig, whether or not the body was replaced.
void PropertyControl::applyRow() {
    applyBodyStretch();
    label_->setVisible(config_.showLabel);
    label_->setText(config_.displayName);
    // Without a given width the label takes 95; the cast drops any fraction.
    label_->setFixedWidth(static_cast<int>(config_.labelWidth.value_or(95)));
    const TextStyle style = config_.isLabelDisabled
                                ? ControlModeTheme::contentStyle().withColor(AppTheme::disabledWhite)
                                : ControlModeTheme::contentStyle();
    label_->setFont(style.font());
    label_->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
    // Dims the whole widget, label, body and note alike, apart from the label's own disabled
    // colour. An effect already in place is reused, so repeated configurations do not pile up new
    // ones.
    if (config_.isDimmed) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(0.6);
    } else if (graphicsEffect()) {
        // Passing null removes the effect and Qt deletes it, so the row is painted directly again.
        setGraphicsEffect(nullptr);
    }
}

}  // namespace zv
