#ifndef TAVIK_RESOURCES_H
#define TAVIK_RESOURCES_H

// Registers the built-in resources: the icons under ":/images/" and the licence text
// ":/txt/gpl.html". The library is static, so nothing is registered until this is
// called; calling it again does nothing.
void initResources();

#endif
