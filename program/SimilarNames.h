// Whether a class name and a module's short name look alike (CMainFrame and
// MainFrame, CView1 and CView2): a module named after its class holds the
// class's functions even when it defines only a few of them.
#pragma once

#include <string_view>

bool SimilarNames(std::string_view a, std::string_view b);
