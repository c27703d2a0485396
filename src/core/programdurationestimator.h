#pragma once

#include <QObject>

#include "core/program.h"

// Estimates the whole run time of a program on a generation-1 device, which does
// not report its remaining time: the lid's warm-up and the block's heating or
// cooling to the first temperature from the temperatures of the moment, plus
// the program's own steps (generation-1 programs only).
class ProgramDurationEstimator : public QObject {
    Q_OBJECT

public:
    explicit ProgramDurationEstimator(QObject* parent = nullptr);
    ~ProgramDurationEstimator() override;

    // Replaces the program; the estimate and its ready flag stay as they are.
    void setProgram(const ProgramPtr& program);
    // Recomputes the estimate; without a program nothing changes.
    void estimate(float currentLidTemp, float currentBlockTemp);
    // Duration 0, not ready.
    void clear();
    bool isEstimationReady() const { return m_estimationReady; }
    // Seconds; -1 before the first estimate or clear.
    qint64 estimatedDuration() const { return m_estimatedDuration; }

private:
    void calculateAndIncludeLidTempPreparationTime(float currentLidTemp);
    void calculateAndIncludeBlockTempPreparationTime(float currentBlockTemp);
    void calculateAndIncludeProgramStepsDurationTime();
    void markAsReady() { m_estimationReady = true; }
    void addSeconds(qint64 seconds);

    ProgramPtr m_program;
    qint64 m_estimatedDuration = -1;
    bool m_estimationReady = false;
};
