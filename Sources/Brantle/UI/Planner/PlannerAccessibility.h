#pragma once
// Accessible elements of the planner canvas: each area tile is one element
// with the button role, its descriptive name, a press that selects its
// application and named actions that give it a home ("Home: <display>", and
// "Clear Home" while it has one); the canvas lists only its tiles, not the
// resize handles or the drawing overlay. Main thread.

namespace brantle::PlannerAccessibility {

// Registers the interface factory once per process; later calls do nothing.
void install();

} // namespace brantle::PlannerAccessibility
