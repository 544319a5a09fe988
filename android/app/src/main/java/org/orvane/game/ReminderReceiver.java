package org.orvane.game;

import android.app.Notification;
import android.app.NotificationManager;
import android.app.PendingIntent;
import android.content.BroadcastReceiver;
import android.content.Context;
import android.content.Intent;

/** Shows a come-back reminder when its alarm fires; a tap opens the game. */
public class ReminderReceiver extends BroadcastReceiver {
    private static final String TITLE = "title";
    private static final String BODY = "body";
    private static final String ID = "id";

    static PendingIntent pendingIntent(Context context, int id, String title, String body) {
        Intent intent = new Intent(context, ReminderReceiver.class);
        intent.putExtra(ID, id).putExtra(TITLE, title).putExtra(BODY, body);
        return PendingIntent.getBroadcast(context, id, intent,
            PendingIntent.FLAG_UPDATE_CURRENT | PendingIntent.FLAG_IMMUTABLE);
    }

    @Override
    public void onReceive(Context context, Intent intent) {
        NotificationManager notifications = context.getSystemService(NotificationManager.class);
        if (notifications == null) return;
        Intent open = new Intent(context, OrvaneActivity.class).addFlags(Intent.FLAG_ACTIVITY_NEW_TASK);
        PendingIntent tap = PendingIntent.getActivity(context, 0, open, PendingIntent.FLAG_IMMUTABLE);
        Notification notification = new Notification.Builder(context, OrvaneActivity.channel())
            .setContentTitle(intent.getStringExtra(TITLE))
            .setContentText(intent.getStringExtra(BODY))
            .setSmallIcon(R.mipmap.ic_launcher)
            .setContentIntent(tap)
            .setAutoCancel(true)
            .build();
        notifications.notify(intent.getIntExtra(ID, 0), notification);
    }
}
