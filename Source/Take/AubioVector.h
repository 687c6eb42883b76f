#pragma once

#include <aubio/aubio.h>

#include <memory>

// An aubio vector freed with its owner, on every way out of the finders.
struct AubioVectorDeleter
{
    void operator() (fvec_t* vector) const { del_fvec (vector); }
};

using AubioVector = std::unique_ptr<fvec_t, AubioVectorDeleter>;

inline AubioVector makeAubioVector (uint_t length) { return AubioVector (new_fvec (length)); }
