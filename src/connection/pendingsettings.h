#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// Changes to a device's machine settings (its name, its auto start) that the device has
// not confirmed yet. A change is kept until a settings message that carries it has been
// delivered, so that it survives a lost transfer and settings that the device sends
// meanwhile: it is laid over every settings message received until then. Shared by the
// connections of every generation; the settings message is the generation's own. Used
// in the connection's thread only.
//
// The writes of a change that are not delivered are counted: after sc_maxWrites of them,
// or when the link closes first, the change is dropped and the connection tells the
// user at once. The name and auto start the device last confirmed (reported in its
// settings, or taken in a settings message delivered to it) are kept, so that a dropped
// change leaves the device shown as it is, whether or not its settings can be read
// again.
class PendingSettings {
public:
    static constexpr int sc_maxWrites = 3;

    void setName(const std::string& name) { m_name = name; }
    void setAutoStart(bool on) { m_autoStart = on; }
    void dropAutoStart() { m_autoStart.reset(); }
    bool hasAutoStart() const { return m_autoStart.has_value(); }
    bool isEmpty() const { return !m_name && !m_autoStart; }
    // Forgets every change: the device did not take them.
    void clear() {
        m_name.reset();
        m_autoStart.reset();
    }

    // A write of the changes was handed to the link.
    void countWrite() { ++m_writes; }
    // A write was delivered, or a new change starts its own count.
    void resetWrites() { m_writes = 0; }
    // The writes handed to the link reached the bound without one being delivered.
    bool writesExhausted() const { return m_writes >= sc_maxWrites; }
    // Drops the changes the device did not take: the held settings get back the name and
    // auto start the device last confirmed.
    template <typename Settings>
    void dropFrom(Settings& held) {
        clear();
        m_writes = 0;
        if (m_confirmedName) {
            held.set_machinename(*m_confirmedName);
        }
        if constexpr (carriesAutoStart<Settings>()) {
            if (m_confirmedAutoStart) {
                held.set_autostarton(*m_confirmedAutoStart);
            }
        }
    }

    // Lays the changes over settings received from the device, after noting the name and
    // auto start the device reports in them as the ones it holds.
    template <typename Settings>
    void mergeInto(Settings& settings) {
        confirm(settings);
        if (m_name) {
            settings.set_machinename(*m_name);
        }
        if constexpr (carriesAutoStart<Settings>()) {
            if (m_autoStart) {
                settings.set_autostarton(*m_autoStart ? 1U : 0U);
            }
        }
    }

    // What a settings message delivered to the device settled: for each setting with a
    // change waiting, the value the message carried, which the device holds from now on.
    // That is the device's own even when a later change of the same setting was handed in
    // after the message went (two renames in a row): a later change given up turns back to
    // it, never to the value from before the message.
    struct Settled {
        std::optional<std::string> name;
        std::optional<bool> autoStart;
    };

    // A settings message reached the device: what it carries is the device's own, and a
    // change it carries is no longer waiting. A later change of the same setting still
    // waits, to be written in its turn.
    template <typename Settings>
    Settled settleWith(const Settings& delivered) {
        confirm(delivered);
        Settled settled;
        if (m_name) {
            settled.name = delivered.machinename();
            if (delivered.machinename() == *m_name) {
                m_name.reset();
            }
        }
        if constexpr (carriesAutoStart<Settings>()) {
            if (m_autoStart) {
                const std::uint32_t carried = delivered.autostarton();
                settled.autoStart = carried != 0U;
                if (carried == (*m_autoStart ? 1U : 0U)) {
                    m_autoStart.reset();
                }
            }
        }
        return settled;
    }

private:
    // The device holds these settings: its own, or a message it has taken.
    template <typename Settings>
    void confirm(const Settings& settings) {
        m_confirmedName = settings.machinename();
        if constexpr (carriesAutoStart<Settings>()) {
            m_confirmedAutoStart = settings.autostarton();
        }
    }

    template <typename Settings, typename = void>
    struct AutoStartField : std::false_type {};
    template <typename Settings>
    struct AutoStartField<Settings,
                          std::void_t<decltype(std::declval<const Settings&>().autostarton())>>
        : std::true_type {};
    template <typename Settings>
    static constexpr bool carriesAutoStart() {
        return AutoStartField<Settings>::value;
    }

    std::optional<std::string> m_name;
    std::optional<bool> m_autoStart;
    int m_writes = 0;
    std::optional<std::string> m_confirmedName;
    std::optional<std::uint32_t> m_confirmedAutoStart;
};
