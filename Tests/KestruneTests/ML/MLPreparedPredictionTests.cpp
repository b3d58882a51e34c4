#include "Kestrune/ML/MLPreparedPrediction.h"
#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/ML/Memory/StridedLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::ml {
namespace {
namespace mLPreparedPredictionTests {

using testing::ElementsAre;
using testing::HasSubstr;
using Shape = std::vector<std::int64_t>;

constexpr auto float32 = MLMultiArrayDataType::float32;

// The float element with this linear index of a view or a target.
template <typename Layout>
float& element(const Layout& layout, std::int64_t index) {
    auto* data = static_cast<float*>(const_cast<void*>(static_cast<const void*>(layout.data)));
    return data[stridedOffset(layout.shape, layout.strides, index)];
}

// A model that computes its outputs straight into the caller's arrays: the
// script reads the inputs and writes the targets itself. It has no buffers
// to return.
class WritingModel final : public TorchModel {
public:
    using Script = std::function<TorchOutcome<bool>(const TensorViewMap&, const TensorTargetMap&)>;

    explicit WritingModel(Script script) : script_(std::move(script)) {}

    int calls() const { return calls_; }
    const TensorTargetMap& lastTargets() const { return lastTargets_; }

    bool writesIntoTargets() const noexcept override { return true; }

protected:
    TorchOutcome<TensorBufferMap> doForward(const TensorViewMap&) const noexcept override {
        return TorchOutcome<TensorBufferMap>::failure("this model returns no buffers");
    }

    TorchOutcome<bool> doForwardInto(const TensorViewMap& inputs,
                                     const TensorTargetMap& targets) const noexcept override {
        ++calls_;
        lastTargets_ = targets;
        return script_(inputs, targets);
    }

private:
    Script script_;
    mutable int calls_ = 0;
    mutable TensorTargetMap lastTargets_;
};

// A model that returns a buffer per output, as a LibTorch module does.
class ReturningModel final : public TorchModel {
public:
    using Script = std::function<TorchOutcome<TensorBufferMap>(const TensorViewMap&)>;

    explicit ReturningModel(Script script) : script_(std::move(script)) {}

protected:
    TorchOutcome<TensorBufferMap> doForward(const TensorViewMap& inputs) const noexcept override {
        return script_(inputs);
    }

private:
    Script script_;
};

MLModelDescription describe(std::vector<MLFeatureDescription> inputs,
                            std::vector<MLFeatureDescription> outputs) {
    return {std::move(inputs), std::move(outputs), {}};
}

std::vector<double> elements(const MLMultiArray& array) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < array.count(); ++i) {
        values.push_back(array.value(i));
    }
    return values;
}

void fill(MLMultiArray& array, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        array.setValue(static_cast<std::int64_t>(i), values[i]);
    }
}

template <typename Call>
void expectModelError(Call call, MLModelError::Code code, const std::string& feature,
                      const std::string& fragment) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.featureName(), feature);
        EXPECT_THAT(error.what(), HasSubstr(fragment));
    }
}

// y = 2x into a padded backing; "sum" (not backed) = the sum of x.
MLModel doublingModel(const std::shared_ptr<WritingModel>& implementation) {
    return MLModel(
        "Doubling.mlmodelc",
        describe({{"x", float32, {2, 3}}}, {{"y", float32, {2, 3}}, {"sum", float32, {1}}}), {},
        implementation);
}

std::shared_ptr<WritingModel> doubling() {
    return std::make_shared<WritingModel>(
        [](const TensorViewMap& inputs, const TensorTargetMap& targets) {
            const TensorView& x = inputs.at("x");
            float sum = 0;
            for (std::int64_t i = 0; i < 6; ++i) {
                element(targets.at("y"), i) = 2 * element(x, i);
                sum += element(x, i);
            }
            element(targets.at("sum"), 0) = sum;
            return TorchOutcome<bool>::success(true);
        });
}

TEST(MLPreparedPrediction, RunsAgainOnInputsRefilledInPlaceIntoTheSameArrays) {
    const auto implementation = doubling();
    const MLModel model = doublingModel(implementation);
    MLMultiArray x = ANEMemoryUtils::createAlignedArray({2, 3}, float32, true);
    MLMultiArray y = ANEMemoryUtils::createAlignedArray({2, 3}, float32, true);
    ASSERT_EQ(y.strides(), (Shape{16, 1}));
    MLPredictionOptions options;
    options.outputBackings.emplace("y", y);
    MLPreparedPrediction prediction(model, MLDictionaryFeatureProvider({{"x", MLFeatureValue(x)}}),
                                    options);

    fill(x, {1, 2, 3, 4, 5, 6});
    prediction.run();
    EXPECT_THAT(elements(y), ElementsAre(2, 4, 6, 8, 10, 12));
    const MLMultiArray* sum = prediction.output("sum");
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->value(0), 21);
    // The module wrote into the backing itself, through its padded rows.
    EXPECT_EQ(implementation->lastTargets().at("y").data, y.dataPointer());
    EXPECT_EQ(implementation->lastTargets().at("y").strides, (Shape{16, 1}));

    fill(x, {-1, 0, 1, 0, 0, 10});
    prediction.run();
    EXPECT_THAT(elements(y), ElementsAre(-2, 0, 2, 0, 0, 20));
    EXPECT_EQ(prediction.output("sum"), sum);
    EXPECT_EQ(sum->value(0), 10);
    EXPECT_EQ(prediction.output("y")->dataPointer(), y.dataPointer());
    EXPECT_EQ(implementation->calls(), 2);

    EXPECT_EQ(prediction.output("logits"), nullptr);
    EXPECT_THAT(prediction.outputFeatures().featureNames(), ElementsAre("sum", "y"));
}

TEST(MLPreparedPrediction, ABackingThatIsAlsoAnInputIsWrittenOnlyAfterTheRun) {
    // A recurrent step reading its old state while writing the new one:
    // written into the state array directly, the second half would read
    // values the first half had already replaced.
    const auto implementation = std::make_shared<WritingModel>(
        [](const TensorViewMap& inputs, const TensorTargetMap& targets) {
            for (std::int64_t i = 0; i < 8; ++i) {
                element(targets.at("h_out"), i) = element(inputs.at("h_in"), 7 - i) + 1;
            }
            return TorchOutcome<bool>::success(true);
        });
    const MLModel model("Recurrent.mlmodelc",
                        describe({{"h_in", float32, {1, 8}}}, {{"h_out", float32, {1, 8}}}), {},
                        implementation);
    MLMultiArray h({1, 8}, float32);
    fill(h, {0, 1, 2, 3, 4, 5, 6, 7});
    MLPredictionOptions options;
    options.outputBackings.emplace("h_out", h);
    MLPreparedPrediction prediction(
        model, MLDictionaryFeatureProvider({{"h_in", MLFeatureValue(h)}}), options);

    prediction.run();
    EXPECT_THAT(elements(h), ElementsAre(8, 7, 6, 5, 4, 3, 2, 1));
    prediction.run();
    EXPECT_THAT(elements(h), ElementsAre(2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_NE(implementation->lastTargets().at("h_out").data, h.dataPointer());
    EXPECT_EQ(prediction.output("h_out")->dataPointer(), h.dataPointer());
}

TEST(MLPreparedPrediction, BuffersOfAModelThatReturnsThemAreCopiedIntoTheBackings) {
    const MLModel model("Returning.mlmodelc",
                        describe({{"x", float32, {3}}}, {{"y", float32, {3}}, {"z", float32, {3}}}),
                        {}, std::make_shared<ReturningModel>([](const TensorViewMap& inputs) {
                            TensorBufferMap outputs;
                            TensorBuffer y(TensorElementType::float32, {3});
                            TensorBuffer z(TensorElementType::float32, {3});
                            for (std::int64_t i = 0; i < 3; ++i) {
                                y.values<float>()[static_cast<std::size_t>(i)] =
                                    element(inputs.at("x"), i) + 1;
                                z.values<float>()[static_cast<std::size_t>(i)] =
                                    element(inputs.at("x"), i) * 3;
                            }
                            outputs.emplace("y", std::move(y));
                            outputs.emplace("z", std::move(z));
                            return TorchOutcome<TensorBufferMap>::success(std::move(outputs));
                        }));
    MLMultiArray x({3}, float32);
    MLMultiArray y({3}, float32);
    MLPredictionOptions options;
    options.outputBackings.emplace("y", y);
    MLPreparedPrediction prediction(model, MLDictionaryFeatureProvider({{"x", MLFeatureValue(x)}}),
                                    options);

    for (const double value : {1.0, 5.0}) {
        x.reset(value);
        prediction.run();
        EXPECT_THAT(elements(y), testing::Each(value + 1));
        EXPECT_EQ(prediction.output("y")->dataPointer(), y.dataPointer());
        ASSERT_NE(prediction.output("z"), nullptr);
        EXPECT_THAT(elements(*prediction.output("z")), testing::Each(value * 3));
    }
}

TEST(MLPreparedPredictionErrors, InputsAndBackingsAreCheckedOnceWhenPrepared) {
    const auto implementation = doubling();
    const MLModel model = doublingModel(implementation);
    MLPredictionOptions wrongBacking;
    wrongBacking.outputBackings.emplace("y", MLMultiArray({3, 2}, float32));
    const MLMultiArray x({2, 3}, float32);
    struct Case {
        const char* description;
        MLFeatureDictionary inputs;
        MLPredictionOptions options;
        std::string feature;
        std::string fragment;
    };
    const Case cases[] = {
        {"missing input", {}, {}, "x", "needs the input \"x\", which was not given"},
        {"input of another shape",
         {{"x", MLFeatureValue(MLMultiArray({3, 2}, float32))}},
         {},
         "x",
         "has the shape [3, 2], not the shape [2, 3]"},
        {"backing of another shape",
         {{"x", MLFeatureValue(x)}},
         wrongBacking,
         "y",
         "The backing of the output \"y\" of the model \"Doubling.mlmodelc\" has the shape [3, 2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        expectModelError(
            [&] {
                const MLPreparedPrediction prepared(model, MLDictionaryFeatureProvider(c.inputs),
                                                    c.options);
            },
            MLModelError::Code::featureType, c.feature, c.fragment);
    }
    EXPECT_EQ(implementation->calls(), 0);
}

TEST(MLPreparedPredictionErrors, RunFailuresNameTheModel) {
    const auto failure = [](const char* message) {
        return TorchOutcome<TensorBufferMap>::failure(message);
    };
    const MLModel failing("Failing.mlmodelc", describe({}, {{"y", float32, {1}}}), {},
                          std::make_shared<ReturningModel>([&](const TensorViewMap&) {
                              return failure("the weights are stale");
                          }));
    const MLModel failingWriter(
        "FailingWriter.mlmodelc", describe({}, {{"y", float32, {1}}}), {},
        std::make_shared<WritingModel>([](const TensorViewMap&, const TensorTargetMap&) {
            return TorchOutcome<bool>::failure("the weights are stale");
        }));
    const MLModel omitting("Omitting.mlmodelc", describe({}, {{"y", float32, {1}}}), {},
                           std::make_shared<ReturningModel>([](const TensorViewMap&) {
                               return TorchOutcome<TensorBufferMap>::success({});
                           }));
    struct Case {
        const char* description;
        const MLModel& model;
        std::string feature;
        std::string fragment;
    };
    const Case cases[] = {
        {"module fails", failing, "",
         "The model \"Failing.mlmodelc\" failed: the weights are stale"},
        {"module writing into caller arrays fails", failingWriter, "",
         "The model \"FailingWriter.mlmodelc\" failed: the weights are stale"},
        {"output left out", omitting, "y", "did not return its output \"y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        MLPreparedPrediction prediction(c.model, MLDictionaryFeatureProvider({}));
        expectModelError([&] { prediction.run(); }, MLModelError::Code::generic, c.feature,
                         c.fragment);
    }
}

TEST(TorchModelWritingIntoTargets, MalformedTargetsAndModelsWithoutThePathAreRefused) {
    const auto writing =
        std::make_shared<WritingModel>([](const TensorViewMap&, const TensorTargetMap&) {
            return TorchOutcome<bool>::success(true);
        });
    const ReturningModel returning(
        [](const TensorViewMap&) { return TorchOutcome<TensorBufferMap>::success({}); });
    float value = 0;
    struct Case {
        const char* description;
        const TorchModel& model;
        TensorTargetMap targets;
        std::string message;
    };
    const Case cases[] = {
        {"strides that do not match the shape",
         *writing,
         {{"y", {TensorElementType::float32, {1}, {1, 1}, &value}}},
         "The target of the output \"y\" has 1 dimensions but 2 strides."},
        {"negative stride",
         *writing,
         {{"y", {TensorElementType::float32, {1}, {-1}, &value}}},
         "The target of the output \"y\" has a negative stride in dimension 0."},
        {"no data",
         *writing,
         {{"y", {TensorElementType::float32, {1}, {1}, nullptr}}},
         "The target of the output \"y\" has no data."},
        {"a model that returns buffers",
         returning,
         {{"y", {TensorElementType::float32, {1}, {1}, &value}}},
         "The model cannot write into caller arrays."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            c.model.forwardInto({}, c.targets);
            ADD_FAILURE() << "ran";
        } catch (const TorchBackendError& error) {
            EXPECT_STREQ(error.what(), c.message.c_str());
        }
    }
    EXPECT_EQ(writing->calls(), 0);
}

} // namespace mLPreparedPredictionTests
} // namespace
} // namespace kestrune::ml
