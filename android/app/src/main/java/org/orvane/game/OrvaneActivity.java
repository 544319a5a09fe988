package org.orvane.game;

import android.app.AlarmManager;
import android.app.NotificationChannel;
import android.app.NotificationManager;
import android.app.PendingIntent;
import android.content.Context;
import android.content.Intent;
import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import android.net.ConnectivityManager;
import android.net.NetworkCapabilities;
import android.net.Uri;
import android.os.Build;
import android.os.Bundle;
import android.os.SystemClock;
import android.util.Log;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity. SDL's activity owns the surface, the audio device, touch and the back key and
 * runs SDL_main in libmain.so; this class adds what the game's platform layers ask of Android, as static
 * methods the native side calls through JNI (android/app/jni/src/android_platform.cpp).
 */
public class OrvaneActivity extends SDLActivity {
    private static final String TAG = "Orvane";
    private static final String CHANNEL = "reminders";
    private static final String ASSETS_STAMP = "assets.version";

    private static OrvaneActivity current;

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        current = this;
        unpackAssets();
        createReminderChannel();
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onDestroy() {
        if (current == this) current = null;
        super.onDestroy();
    }

    // ---- packaged resources -----------------------------------------------------------------------

    /** The game reads its resources as files: the packaged ones are copied once per app version. */
    private void unpackAssets() {
        File root = new File(getFilesDir(), "assets");
        File stamp = new File(root, ASSETS_STAMP);
        String version = String.valueOf(versionCode());
        if (stamp.isFile() && version.equals(readSmall(stamp))) return;
        try {
            copyAssetFolder(getAssets(), "", root);
            writeSmall(stamp, version);
        } catch (IOException e) {
            Log.e(TAG, "The packaged resources could not be unpacked: " + e.getMessage());
        }
    }

    private static void copyAssetFolder(AssetManager assets, String path, File target) throws IOException {
        String[] children = assets.list(path);
        if (children == null || children.length == 0) {
            try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(target)) {
                byte[] buffer = new byte[64 * 1024];
                for (int n; (n = in.read(buffer)) > 0;) out.write(buffer, 0, n);
            }
            return;
        }
        if (!target.isDirectory() && !target.mkdirs()) throw new IOException("cannot create " + target);
        for (String child : children) {
            copyAssetFolder(assets, path.isEmpty() ? child : path + "/" + child, new File(target, child));
        }
    }

    private long versionCode() {
        try {
            return getPackageManager().getPackageInfo(getPackageName(), 0).getLongVersionCode();
        } catch (PackageManager.NameNotFoundException e) {
            return 0;
        }
    }

    private static String readSmall(File file) {
        try (InputStream in = new java.io.FileInputStream(file)) {
            byte[] bytes = new byte[64];
            int n = in.read(bytes);
            return n > 0 ? new String(bytes, 0, n, "UTF-8") : "";
        } catch (IOException e) {
            return "";
        }
    }

    private static void writeSmall(File file, String text) throws IOException {
        try (OutputStream out = new FileOutputStream(file)) {
            out.write(text.getBytes("UTF-8"));
        }
    }

    // ---- called from native code ------------------------------------------------------------------

    /** The writable data folder (the game's saves, settings, tile files, download cache). */
    public static String dataFolder() {
        return current != null ? current.getFilesDir().getAbsolutePath() : "";
    }

    /** The folder the packaged resources were unpacked to. */
    public static String assetsFolder() {
        return current != null ? new File(current.getFilesDir(), "assets").getAbsolutePath() : "";
    }

    /** The system's share sheet with one text. */
    public static void shareText(String text) {
        if (current == null) return;
        Intent send = new Intent(Intent.ACTION_SEND);
        send.setType("text/plain");
        send.putExtra(Intent.EXTRA_TEXT, text);
        current.startActivity(Intent.createChooser(send, null));
    }

    /** Opens a web link (the native side passes http and https links only). */
    public static void openLink(String url) {
        if (current == null) return;
        Uri uri = Uri.parse(url);
        String scheme = uri.getScheme();
        if (!"http".equals(scheme) && !"https".equals(scheme)) return;
        current.startActivity(new Intent(Intent.ACTION_VIEW, uri));
    }

    public static boolean isPackageInstalled(String packageName) {
        if (current == null) return false;
        try {
            current.getPackageManager().getPackageInfo(packageName, 0);
            return true;
        } catch (PackageManager.NameNotFoundException e) {
            return false;
        }
    }

    public static boolean isNetworkReachable() {
        if (current == null) return false;
        ConnectivityManager connectivity = current.getSystemService(ConnectivityManager.class);
        if (connectivity == null) return false;
        NetworkCapabilities capabilities = connectivity.getNetworkCapabilities(connectivity.getActiveNetwork());
        return capabilities != null && capabilities.hasCapability(NetworkCapabilities.NET_CAPABILITY_INTERNET);
    }

    /** A come-back reminder `delaySeconds` from now; `id` tells the four reminders apart. */
    public static void scheduleReminder(int id, long delaySeconds, String title, String body) {
        if (current == null) return;
        AlarmManager alarms = current.getSystemService(AlarmManager.class);
        if (alarms == null) return;
        PendingIntent pending = ReminderReceiver.pendingIntent(current, id, title, body);
        alarms.set(AlarmManager.ELAPSED_REALTIME, SystemClock.elapsedRealtime() + delaySeconds * 1000L, pending);
    }

    /** Withdraws every pending and shown reminder (the game came back to the front). */
    public static void cancelReminders(int count) {
        if (current == null) return;
        AlarmManager alarms = current.getSystemService(AlarmManager.class);
        for (int id = 0; id < count; ++id) {
            if (alarms != null) alarms.cancel(ReminderReceiver.pendingIntent(current, id, "", ""));
        }
        NotificationManager notifications = current.getSystemService(NotificationManager.class);
        if (notifications != null) notifications.cancelAll();
    }

    private void createReminderChannel() {
        if (Build.VERSION.SDK_INT < Build.VERSION_CODES.O) return;
        NotificationManager notifications = getSystemService(NotificationManager.class);
        if (notifications == null) return;
        notifications.createNotificationChannel(new NotificationChannel(
            CHANNEL, getString(R.string.reminder_channel), NotificationManager.IMPORTANCE_DEFAULT));
    }

    static String channel() {
        return CHANNEL;
    }

    static Context context() {
        return current;
    }
}
