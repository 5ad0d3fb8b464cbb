#include "pdf/annotations/vn_pd_xfa_document.h"

TvnPDXFADocument::~TvnPDXFADocument() = default;
