// Seen only by the engine libraries (cmake/Tevk.cmake): every Qt Widgets header includes this
// one first, so a widget include in an engine stops the build here instead of linking the widget
// kit into the slicer, the project files and the printer link.
#error "An engine library may not include Qt Widgets; widgets belong to the UI libraries above it"
