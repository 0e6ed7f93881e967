// Precompiled for every translation unit of the GTK layer: gtkmm is large.
#pragma once

#include <gtkmm.h>
