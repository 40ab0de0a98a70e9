#pragma once

#include "TevkNodeVistor.h"

// Walks the scene once per animation tick and runs the nodes' update callbacks with the current
// simulation time; a callback continues the walk into its node itself.
class TevkUpdateVisitor : public TevkNodeVistor
{
public:
    TevkUpdateVisitor();

    TevkUpdateVisitor* asUpdateVisitor() override { return this; }
    using TevkNodeVistor::apply;
    void apply(TevkNode& node) override;

    void setSimulationTime(double time) { m_simulationTime = time; }
    double getSimulationTime() const { return m_simulationTime; }

private:
    double m_simulationTime = 0.0; // seconds
};
