#include "Modules/ModuleManager.h"
#include "Widgets/SNullWidget.h"

namespace
{
class SNullWidgetContent : public SWidget
{
};
} // namespace

TSharedRef<SWidget> SNullWidget::NullWidget = MakeShared<SNullWidgetContent>();

IMPLEMENT_MODULE(FDefaultModuleImpl, SlateCore)
