// The active draft's editor in the social panel: the caption of the chosen platform, hashtags and call to
// action, media, schedule, and the row of actions.
import { useRef } from "react";
import type { MapsSocialTexts } from "../../i18n/areas/mapsAndSocial";
import type { LocaleCode, LocaleStrings } from "../../i18n/types";
import { DateTimePicker } from "../datePicker/DateTimePicker";
import type { SocialAccount, SocialServiceCapabilities } from "./socialClient";
import { splitHashtags, type PlatformVariant, type SocialDraft, type SocialDraftPanel } from "./socialDrafts";
import { countColor, isConnected } from "./socialPosting";
import type { SocialBusy } from "./useSocialPanel";
import { isPictureAddress } from "../../service/pictureAddress";
import { serviceBaseUrl } from "../../service/serviceUrl";

const ACCEPT = "image/jpeg,image/png,image/webp,image/gif,video/mp4,video/quicktime,video/webm";

export interface MediaBadge {
  width: number;
  height: number;
  bytes: number;
}

export interface SocialDraftEditorProps {
  draft: SocialDraft;
  active: PlatformVariant;
  social: SocialDraftPanel;
  accounts: SocialAccount[];
  caps: SocialServiceCapabilities;
  busy: SocialBusy;
  accessToken: string | null;
  locale: LocaleCode;
  badge: MediaBadge | null;
  hashtagText: string | null;
  setHashtagText(text: string | null): void;
  onView(url: string): void;
  onUpload(file: File): void;
  onSchedule(): void;
  onCopy(): void;
  onPost(all: boolean): void;
  onSave(): void;
  t: LocaleStrings;
  x: MapsSocialTexts;
}

export function SocialDraftEditor(p: SocialDraftEditorProps) {
  return (
    <>
      <CaptionSection {...p} />
      <TagsSection {...p} />
      <MediaSection {...p} />
      <ScheduleSection {...p} />
      <PostActions {...p} />
    </>
  );
}

function CaptionSection({ active, social, t, x }: SocialDraftEditorProps) {
  return (
    <section className="social-section">
      <label className="social-caption-label" htmlFor="social-caption">
        {t.socialPanelCaptionLabel(active.display_name)}
      </label>
      <textarea
        id="social-caption"
        rows={5}
        aria-label={t.socialTextAria}
        placeholder={x.socialTextPlaceholder}
        value={active.text}
        onChange={(e) => social.updateVariantText(active.id, e.target.value)}
      />
      <span className="social-count" data-testid="social-count" style={{ color: countColor(active.text.length, active.max_chars) }}>
        {t.socialPanelCharCount(active.text.length, active.max_chars)}
      </span>
      {active.truncated ? <p className="social-warning">{t.socialPanelTruncatedWarning}</p> : null}
    </section>
  );
}

function TagsSection({ draft, social, hashtagText, setHashtagText, t, x }: SocialDraftEditorProps) {
  return (
    <section className="social-section">
      <label>
        {t.socialPanelHashtagsLabel}
        <input
          aria-label={t.socialPanelHashtagsLabel}
          placeholder={x.socialHashtagsPlaceholder}
          value={hashtagText ?? draft.hashtags.map((h) => `#${h}`).join(" ")}
          onChange={(e) => {
            setHashtagText(e.target.value);
            social.setHashtags(splitHashtags(e.target.value));
          }}
          onBlur={() => setHashtagText(null)}
        />
      </label>
      <label>
        {t.socialPanelCtaLabel}
        <input
          aria-label={t.socialPanelCtaLabel}
          placeholder={x.socialCtaPlaceholder}
          value={draft.cta ?? ""}
          onChange={(e) => social.setCta(e.target.value)}
        />
      </label>
    </section>
  );
}

function MediaSection({ draft, social, busy, badge, onView, onUpload, t, x }: SocialDraftEditorProps) {
  const fileInput = useRef<HTMLInputElement | null>(null);
  return (
    <section className="social-section" aria-label={t.socialPanelMediaLabel}>
      <h3>{t.socialPanelMediaLabel}</h3>
      {isPictureAddress(draft.mediaUrl, serviceBaseUrl()) ? (
        <button type="button" className="social-thumb" aria-label={t.socialPanelDraftsViewImage} onClick={() => onView(draft.mediaUrl!)}>
          <img src={draft.mediaUrl} alt="" />
        </button>
      ) : null}
      <input
        ref={fileInput}
        type="file"
        hidden
        accept={ACCEPT}
        data-chooser-title={t.socialPanelMediaUpload}
        data-testid="social-media-input"
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) onUpload(file);
        }}
      />
      <button type="button" disabled={busy === "upload"} onClick={() => fileInput.current?.click()}>
        {busy === "upload" ? t.socialPanelMediaUploading : x.socialAddImage}
      </button>
      {draft.mediaUrl ? (
        <button type="button" onClick={() => social.setMediaUrl(null)}>
          {x.socialClearMedia}
        </button>
      ) : null}
      <p className="social-hint">
        {badge ? t.socialPanelMediaQualityBadge(badge.width, badge.height, (badge.bytes / (1024 * 1024)).toFixed(1)) : t.socialPanelMediaQualityHint}
      </p>
    </section>
  );
}

function ScheduleSection({ draft, social, caps, busy, locale, onSchedule, t, x }: SocialDraftEditorProps) {
  return (
    <section className="social-section" aria-label={t.socialPanelScheduleLabel}>
      <h3>{t.socialPanelScheduleLabel}</h3>
      <DateTimePicker
        value={draft.scheduledAt}
        onChange={(v) => social.setScheduledAt(v ?? null)}
        disabled={busy === "post"}
        locale={locale}
        mode="datetime"
        ariaLabel={t.socialPanelScheduleLabel}
        placeholder={t.socialPanelSchedulePick}
        filled
      />
      {caps.schedule_publish ? (
        <button type="button" disabled={busy !== null || draft.streaming || !draft.scheduledAt} onClick={onSchedule}>
          {busy === "schedule" ? t.socialPanelScheduling : x.socialSchedule}
        </button>
      ) : null}
      {draft.scheduledAt ? (
        <button type="button" onClick={() => social.setScheduledAt(null)}>
          {t.socialPanelScheduleClear}
        </button>
      ) : null}
      <p className="social-hint">{caps.schedule_publish ? t.socialPanelScheduleHintLive : t.socialPanelScheduleHint}</p>
    </section>
  );
}

function PostActions({ active, accounts, busy, accessToken, onCopy, onPost, onSave, t, x }: SocialDraftEditorProps) {
  const postLabels: Record<string, string> = {
    x: t.socialPostApi,
    linkedin: t.socialPostLinkedInApi,
    instagram: t.socialPostInstagramApi,
    threads: t.socialPostThreadsApi,
    tiktok: t.socialPostTikTokApi,
  };
  const postLabel = isConnected(accounts, active.id) && postLabels[active.id] ? postLabels[active.id] : t.socialPanelPost;
  return (
    <div className="social-actions">
      <button type="button" disabled={!active.text.trim()} onClick={onCopy}>
        {t.socialPanelCopy}
      </button>
      <button type="button" disabled={busy !== null} onClick={() => onPost(false)}>
        {busy === "post" ? x.socialPublishing : postLabel}
      </button>
      <button type="button" disabled={busy !== null} onClick={() => onPost(true)}>
        {x.socialPostAll}
      </button>
      <button type="button" disabled={busy !== null || !accessToken} onClick={onSave}>
        {busy === "save" ? t.socialPanelSaving : x.socialSave}
      </button>
    </div>
  );
}
