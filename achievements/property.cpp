#include "achievements/property.h"

#include <utility>

namespace Achievement {

Property::Property(std::shared_ptr<PropertyModel> propertyModel) : model(std::move(propertyModel)) {}

void Property::SetValue(std::int32_t value) {
    model->currentValue = value;
    OnValueChanged.Emit(*this);
}

void Property::Reset() { SetValue(model->initValue); }

}  // namespace Achievement
