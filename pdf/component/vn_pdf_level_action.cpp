// The page- and document-level action holders are plain values: all their
// members are defined in the header.
#include "pdf/component/vn_pdf_level_action.h"
