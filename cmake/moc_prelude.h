// Read by moc before each file (see CMAKE_AUTOMOC_MOC_OPTIONS).
#include <QtCore/qglobal.h>
