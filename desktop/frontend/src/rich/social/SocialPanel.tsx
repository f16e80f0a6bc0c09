// The social panel of the side stage: the active draft with its platforms, caption, hashtags, call to
// action, media and schedule; the user's connected accounts and saved drafts; copying, posting,
// scheduling and saving through the service, or the platform's own web composer.
import { useEffect, useState } from "react";
import { LOCALES } from "../../i18n/locale";
import { mapsSocialTexts } from "../../i18n/areas/mapsAndSocial";
import type { LocaleCode } from "../../i18n/types";
import { socialClient, type SocialClient } from "./socialClient";
import type { SocialDraftPanel } from "./socialDrafts";
import { SocialDraftEditor, type MediaBadge } from "./SocialDraftEditor";
import { AccountsSection, DraftPlatforms, MediaOverlay, SavedDraftsSection, SocialHead } from "./SocialPanelSections";
import { useSocialPanel } from "./useSocialPanel";
import "./social.css";
import { isPictureAddress } from "../../service/pictureAddress";
import { serviceBaseUrl } from "../../service/serviceUrl";

export interface SocialPanelProps {
  social: SocialDraftPanel;
  accessToken: string | null;
  locale: LocaleCode;
  onClose(): void;
  client?(token: string | null): SocialClient;
  now?(): number;
}

function useMediaBadge(url: string | null): MediaBadge | null {
  const [badge, setBadge] = useState<{ url: string; width: number; height: number; bytes: number } | null>(null);
  useEffect(() => {
    if (!isPictureAddress(url, serviceBaseUrl()) || typeof createImageBitmap !== "function") return;
    let live = true;
    void (async () => {
      try {
        const blob = await (await fetch(url)).blob();
        if (!blob.type.startsWith("image/")) return;
        const bitmap = await createImageBitmap(blob);
        if (live) setBadge({ url, width: bitmap.width, height: bitmap.height, bytes: blob.size });
        bitmap.close();
      } catch {
        // The hint shows instead.
      }
    })();
    return () => {
      live = false;
    };
  }, [url]);
  return badge && badge.url === url ? badge : null;
}

export function SocialPanel({ social, accessToken, locale, onClose, client: makeClient = socialClient }: SocialPanelProps) {
  const t = LOCALES[locale] ?? LOCALES.en;
  const x = mapsSocialTexts(locale);
  const s = useSocialPanel({ social, accessToken, makeClient, t, x });
  const [overlay, setOverlay] = useState<string | null>(null);
  const badge = useMediaBadge(s.draft?.mediaUrl ?? null);
  const { draft, active } = s;

  return (
    <section className="social-panel" aria-label={t.socialPanelTitle} data-testid="social-panel">
      <SocialHead draft={draft} social={social} onClose={onClose} t={t} x={x} />
      <div className="social-body">
        <DraftPlatforms draft={draft} social={social} t={t} x={x} />
        <AccountsSection
          accounts={s.accounts}
          caps={s.caps}
          connecting={s.connecting}
          accessToken={accessToken}
          onConnect={(platform) => void s.connect(platform)}
          onDisconnect={(platform) => void s.disconnect(platform)}
          t={t}
          x={x}
        />
        <SavedDraftsSection
          list={s.list}
          listLoading={s.listLoading}
          ttlDays={s.ttlDays}
          onView={setOverlay}
          onEdit={(id) => void s.editSaved(id)}
          onDelete={(id) => void s.removeSaved(id)}
          t={t}
          x={x}
        />
        {draft && !draft.error && active ? (
          <SocialDraftEditor
            draft={draft}
            active={active}
            social={social}
            accounts={s.accounts}
            caps={s.caps}
            busy={s.busy}
            accessToken={accessToken}
            locale={locale}
            badge={badge}
            hashtagText={s.hashtagText}
            setHashtagText={s.setHashtagText}
            onView={setOverlay}
            onUpload={(file) => void s.upload(file)}
            onSchedule={() => void s.schedule()}
            onCopy={() => void s.copy()}
            onPost={(all) => void s.post(all)}
            onSave={() => void s.save()}
            t={t}
            x={x}
          />
        ) : null}
      </div>
      {overlay ? <MediaOverlay url={overlay} onClose={() => setOverlay(null)} t={t} /> : null}
    </section>
  );
}
