#pragma once
// The editor's dialogs that live apart from the program's core: the exposure dialog over a view's
// image and the About box. Each is reached through one runner that its module installs; without a
// runner the command does nothing.
class COv3View;
class COV4_EditorView;
class CWnd;

using EditorExposureDialogRunner = void (*)(COv3View* toolkitView, COV4_EditorView* view);
using EditorAboutBoxRunner = void (*)(CWnd* parent);

void SetEditorExposureDialogRunner(EditorExposureDialogRunner runner);
void SetEditorAboutBoxRunner(EditorAboutBoxRunner runner);
EditorExposureDialogRunner GetEditorExposureDialogRunner();
EditorAboutBoxRunner GetEditorAboutBoxRunner();
