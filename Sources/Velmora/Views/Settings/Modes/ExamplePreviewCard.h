#pragma once

#include "Velmora/Design/VLTintedPanel.h"
#include "VelmoraCore/Enhancement/Modes/ModeExample.h"

namespace velmora {

class VLLabel;

// One few-shot example of a mode, read-only: "Input" and its text, a
// divider, "Output" and its text, on the elevated surface inside a hairline
// border. Both texts are shown as written (never as markup), wrap without
// limit and can be selected and copied; the captions cannot.
class ExamplePreviewCard : public VLTintedPanel {
    Q_OBJECT

public:
    explicit ExamplePreviewCard(const ModeExample& example, QWidget* parent = nullptr);

    VLLabel& inputText() const { return *input_; }
    VLLabel& outputText() const { return *output_; }

private:
    VLLabel* input_;
    VLLabel* output_;
};

} // namespace velmora
