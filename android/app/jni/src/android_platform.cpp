#include "android/app/jni/src/android_platform.h"

#include <jni.h>

#include <SDL.h>
#include <SDL_system.h>

namespace Android {
namespace {

constexpr const char* ACTIVITY = "org/orvane/game/OrvaneActivity";

// A JNI environment for this thread and the activity's class, released on scope exit.
class Activity {
public:
    Activity() : env(static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv())) {
        if (env) type = env->FindClass(ACTIVITY);
    }
    ~Activity() {
        if (env && type) env->DeleteLocalRef(type);
    }
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    bool Ready() const { return env && type; }
    jmethodID Method(const char* name, const char* signature) const {
        return Ready() ? env->GetStaticMethodID(type, name, signature) : nullptr;
    }
    jstring Text(std::string_view text) const { return env->NewStringUTF(std::string(text).c_str()); }
    std::string Read(jstring text) const {
        if (!text) return {};
        const char* chars = env->GetStringUTFChars(text, nullptr);
        std::string result = chars ? chars : "";
        env->ReleaseStringUTFChars(text, chars);
        env->DeleteLocalRef(text);
        return result;
    }
    // A Java exception is logged by the VM and cleared, so native code carries on.
    void ClearException() const {
        if (env->ExceptionCheck()) env->ExceptionClear();
    }

    JNIEnv* env = nullptr;
    jclass type = nullptr;
};

std::string StringCall(const char* name) {
    Activity activity;
    const jmethodID method = activity.Method(name, "()Ljava/lang/String;");
    if (!method) return {};
    auto* text = static_cast<jstring>(activity.env->CallStaticObjectMethod(activity.type, method));
    activity.ClearException();
    return activity.Read(text);
}

} // namespace

std::string DataFolder() { return StringCall("dataFolder"); }
std::string AssetsFolder() { return StringCall("assetsFolder"); }

void Notifications::SendNotification(const Kesto::Utils::NotificationRequest& request) {
    Activity activity;
    const jmethodID method = activity.Method("scheduleReminder", "(IJLjava/lang/String;Ljava/lang/String;)V");
    if (!method) return;
    jstring title = activity.Text(request.title);
    jstring body = activity.Text(request.message);
    activity.env->CallStaticVoidMethod(activity.type, method, static_cast<jint>(next++ % REMINDERS),
                                       static_cast<jlong>(request.delaySeconds), title, body);
    activity.ClearException();
    activity.env->DeleteLocalRef(title);
    activity.env->DeleteLocalRef(body);
}

void Notifications::CancelAllNotifications() {
    Activity activity;
    const jmethodID method = activity.Method("cancelReminders", "(I)V");
    if (!method) return;
    activity.env->CallStaticVoidMethod(activity.type, method, static_cast<jint>(REMINDERS));
    activity.ClearException();
    next = 0;
}

bool ShareSheet::SetText(const std::string& text) {
    Activity activity;
    const jmethodID method = activity.Method("shareText", "(Ljava/lang/String;)V");
    if (!method) return false;
    jstring value = activity.Text(text);
    activity.env->CallStaticVoidMethod(activity.type, method, value);
    const bool failed = activity.env->ExceptionCheck();
    activity.ClearException();
    activity.env->DeleteLocalRef(value);
    return !failed;
}

bool InstalledPackages::IsInstalled(std::string_view packageName) {
    Activity activity;
    const jmethodID method = activity.Method("isPackageInstalled", "(Ljava/lang/String;)Z");
    if (!method) return false;
    jstring name = activity.Text(packageName);
    const jboolean installed = activity.env->CallStaticBooleanMethod(activity.type, method, name);
    activity.ClearException();
    activity.env->DeleteLocalRef(name);
    return installed == JNI_TRUE;
}

bool Reachability::IsReachable() {
    Activity activity;
    const jmethodID method = activity.Method("isNetworkReachable", "()Z");
    if (!method) return false;
    const jboolean reachable = activity.env->CallStaticBooleanMethod(activity.type, method);
    activity.ClearException();
    return reachable == JNI_TRUE;
}

bool OpenLink(const std::string& url) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    Activity activity;
    const jmethodID method = activity.Method("openLink", "(Ljava/lang/String;)V");
    if (!method) return false;
    jstring value = activity.Text(url);
    activity.env->CallStaticVoidMethod(activity.type, method, value);
    const bool failed = activity.env->ExceptionCheck();
    activity.ClearException();
    activity.env->DeleteLocalRef(value);
    return !failed;
}

} // namespace Android
